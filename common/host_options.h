// The two options every program answers as Linux programs do: exactly "--help"
// or "--version" as the first argument. Both write to standard output and end
// the run with 0; the DOS forms of help keep their own exit codes.
#pragma once

namespace common {

enum class HostOption { none, help, version };

HostOption host_option(int argc, char** argv);

// "--json" as the first argument, before a listing command line: takes it out of
// the arguments (argv[1] on move down one) and returns true.
bool take_json_option(int& argc, char** argv);

// "<program> (dos-archivers) <package version>" and CR LF on the console.
void print_version(const char* program);

}  // namespace common
