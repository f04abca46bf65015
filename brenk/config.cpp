// read_config: BRENK.CFG, else VOMAR.CFG, each in the directory its own
// environment variable names (the variable's name is the file's, dot
// included), else in the current directory.
#include "brenk/config.h"

#include <string>

#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "brenk/text_file.h"
#include "dos/system.h"

namespace brenk {

size_t find_text(std::string_view line, std::string_view keyword) {
    if (keyword.empty()) return 0;
    size_t matched = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == keyword[matched]) {
            if (++matched == keyword.size()) return i + 1;
        } else {
            // Start the keyword again with the next character; the current one
            // is not compared with the keyword's first letter again.
            matched = 0;
        }
    }
    return NOT_FOUND;
}

void apply_config_line(RunOptions& options, RunState& run, std::string_view line) {
    auto contains = [&](std::string_view word) { return find_text(line, word) != NOT_FOUND; };
    if (contains("SQUASH")) {
        options.squash_disabled = contains("DISABLE");
    } else if (contains("ARCTIME")) {
        options.archive_time_latest = contains("LATEST");
    } else if (contains("FILECHECK")) {
        options.relaxed_file_check = contains("RELAXED");
    } else if (contains("CASE")) {
        options.lower_case_names = contains("LOWER");
    } else if (contains("TEMPNAMES")) {
        options.fixed_temp_names = contains("FIXED");
    } else {
        size_t at = find_text(line, "ARCCOPY");
        if (at == NOT_FOUND) return;
        while (at < line.size() && line[at] == '=') ++at;
        const std::string directory = to_slashes(std::string(line.substr(at)));
        if (directory.size() >= NAME_BUFFER_SIZE) fatal(run, text::CONFIG_WORK_DIR_TOO_LONG, directory);
        options.work_dir = directory;
    }
}

void read_config(RunOptions& options, RunState& run) {
    for (const char* name : {"BRENK.CFG", "VOMAR.CFG"}) {
        const char* directory = dos::get_environment(name);
        const bool named = directory != nullptr && directory[0] != '\0';
        const std::string path = named ? add_slash(to_slashes(directory)) + name : std::string(name);
        TextFile file;
        if (!file.load(run, path)) {
            if (named) fatal(run, text::CANT_OPEN_CONFIG, path);
            continue;
        }
        std::string line;
        while (file.next_line(line)) apply_config_line(options, run, upper_case(line));
        return;
    }
}

}  // namespace brenk
