// The command line: prefix options, the command with its suffixes, the
// archive name and the file specifications; the help text and the
// information screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brenk {

void print_banner();
[[noreturn]] void show_help(uint8_t exit_code = 1);  // help text, exit code 1 (0 for --help)
[[noreturn]] void show_information();  // information screen, exit code 1

struct RunOptions;
struct RunState;

// Parses the options and the command into options; returns the index of the
// archive name in args (args.size() when there is none).
size_t parse_command(RunOptions& options, RunState& run, const std::vector<std::string>& args);

// Fills archive_name, archive_base_name and work_file_name from the argument.
void set_archive_name(RunOptions& options, RunState& run, const std::string& argument);
// The same for a path taken as it is (one a wildcard search found): checked for
// its length and for a device name, no ".ARC" added.
void set_archive_path(RunOptions& options, RunState& run, const std::string& name);

}  // namespace brenk
