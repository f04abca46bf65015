// parse_command, the archive name, the banner, the help text and the
// information screen.
#include "brenk/command_line.h"

#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "common/archive_names.h"
#include "dos/devices.h"
#include "dos/system.h"

namespace brenk {
namespace {

// The array length is deduced, so lines can be added to a text without keeping a count or an end
// mark.
template <size_t N>
void put_lines(const char* const (&lines)[N]) {
    for (const char* line : lines) put_line(line);
}

// Must list the same letters as the switch in parse_command_letter, which has no default: a letter
// accepted only here would leave g_options.command as it was.
bool is_command_letter(char c) {
    switch (c) {
        case 'A': case 'C': case 'D': case 'F': case 'I': case 'L': case 'M': case 'U': case 'V': case 'X':
            return true;
        default:
            return false;
    }
}

// The password is repeated until one more copy would not fit the 64-byte
// buffer; the garbling cycles through it, so the repetition changes nothing.
void set_password(RunOptions& options, RunState& run, const std::string& password) {
    if (password.size() >= NAME_BUFFER_SIZE) {
        fatal(run, text::PASSWORD_TOO_LONG, std::to_string(NAME_BUFFER_SIZE - 1), text::PASSWORD_TOO_LONG_END);
    }
    options.password.clear();
    while (options.password.size() + password.size() < NAME_BUFFER_SIZE) options.password += password;
}

// The letters after the command letter (at most three; a "G" takes the rest).
void parse_suffixes(RunOptions& options, RunState& run, const std::string& text, size_t at) {
    for (int taken = 0; taken < 3 && at < text.size(); ++taken, ++at) {
        switch (text[at]) {
            case 'C': options.comment_files = true; break;
            case 'X': options.edit_archive_comment = true; break;
            case 'M':
                if (options.command == Command::list) options.page_listing = true;
                break;
            case 'G':
                if (at + 1 >= text.size()) show_help();
                set_password(options, run, text.substr(at + 1));
                return;
            default:
                show_help();
        }
    }
}

void parse_command_letter(RunOptions& options, RunState& run, const std::string& text) {
    const char letter = text[0];
    options.command_letter = letter;
    size_t at = 1;
    switch (letter) {
        case 'A': options.command = Command::add; break;
        case 'C':
            options.command = Command::comment;
            options.comment_files = true;
            break;
        case 'D': options.command = Command::delete_entries; return;
        case 'F':
            options.command = Command::freshen;
            options.update_only = options.freshen_only = true;
            break;
        case 'I':
            options.command = Command::incremental;
            options.archive_bit_mode = true;
            break;
        case 'L': show_information();
        case 'M':
            options.command = Command::move;
            options.move_files = true;
            if (at < text.size() && (text[at] == 'A' || text[at] == 'F' || text[at] == 'U')) {
                if (text[at] != 'A') options.update_only = true;
                if (text[at] == 'F') options.freshen_only = true;
                ++at;
            }
            break;
        case 'U':
            options.command = Command::update;
            options.update_only = true;
            break;
        case 'V': options.command = Command::list; break;
        case 'X':
            options.command = Command::archive_comment;
            options.edit_archive_comment = true;
            return;
    }
    parse_suffixes(options, run, text, at);
}

}  // namespace

void print_banner() { put_line(text::BANNER); }

void show_help(uint8_t exit_code) {
    put_lines(text::HELP);
    put_lines(text::HELP_CLOSING);
    end_run(exit_code);
}

void show_information() {
    put_lines(text::INFORMATION);
    put_lines(text::HELP_CLOSING);
    end_run(1);
}

size_t parse_command(RunOptions& options, RunState& run, const std::vector<std::string>& args) {
    const char switch_char = dos::switch_char();
    for (size_t i = 0; i < args.size(); ++i) {
        std::string text = args[i];
        if (!text.empty() && (text[0] == switch_char || text[0] == '-')) text.erase(0, 1);
        text = upper_case(text);
        if (text.empty()) show_help();
        const char letter = text[0];
        if (letter == 'B') {
            options.use_work_dir = true;
            const std::string directory = to_slashes(text.substr(1));
            if (directory.size() >= NAME_BUFFER_SIZE) fatal(run, text::WORK_DIR_TOO_LONG, directory);
            if (!directory.empty()) options.work_dir = directory;
        } else if (letter == 'O' || letter == 'N') {
            for (const char c : text.substr(1)) {
                if (c == 'T') options.archive_time_latest = letter == 'O';
                if (c == 'C') options.squash_disabled = letter == 'O';
            }
        } else if (is_command_letter(letter)) {
            parse_command_letter(options, run, text);
            return i + 1;
        } else {
            show_help();
        }
    }
    show_help();
}

void set_archive_name(RunOptions& options, RunState& run, const std::string& argument) {
    std::string name = upper_case(to_slashes(argument));
    const size_t base = common::directory_part_length(name.c_str(), "/:");
    // An empty name or a bare directory ("", "SUB/", "C:") names no archive:
    // it would otherwise become a file ".ARC", hidden on the host.
    if (base == name.size()) fatal(run, text::NO_ARCHIVE);
    if (name.find('.', base) == std::string::npos) name += ".ARC";
    set_archive_path(options, run, name);
}

void set_archive_path(RunOptions& options, RunState& run, const std::string& name) {
    const size_t base = common::directory_part_length(name.c_str(), "/:");
    if (name.size() >= NAME_BUFFER_SIZE) {
        fatal(run, text::ARCHIVE_NAME_TOO_LONG, std::to_string(NAME_BUFFER_SIZE - 1) + text::ARCHIVE_NAME_TOO_LONG_END,
              name);
    }
    // A device would be read as the old archive and written as the new one.
    if (dos::is_device_name(name.c_str())) fatal(run, text::DEVICE_AS_ARCHIVE, name);
    options.archive_name = name;
    options.archive_base_name = name.substr(base);
    const std::string& b = options.archive_base_name;
    const size_t dot = b.find_last_of('.');
    options.work_file_name = (dot == std::string::npos ? b : b.substr(0, dot)) + ".$$$";
}

}  // namespace brenk
