// parse_command, the archive name, the banner, the help text and the
// information screen.
#include "brenk/command_line.h"

#include "brenk/console_out.h"
#include "brenk/run_state.h"
#include "common/archive_names.h"
#include "dos/devices.h"
#include "dos/system.h"

namespace brenk {
namespace {

const char BANNER[] = "BRENK 1.0  ARC archiver.  Type BRENK alone for help.";

const char* const HELP[] = {
    "",
    "Usage: BRENK [-Q] [options] command archive[.ARC] [files...] [@listfile...]",
    "",
    "Commands (suffixes follow the letter, e.g. AC or MUG):",
    "  A  add files                U  update: new files and newer ones",
    "  F  freshen: newer files only, nothing new",
    "  M  move: add, then delete the files (MA, MF freshen, MU update)",
    "  I  incremental: files with the archive attribute, cleared afterwards",
    "  V  list the archive         D  delete entries",
    "  C  edit file comments       X  edit the archive comment",
    "  L  more information",
    "Suffixes: C  a comment for each file     X  edit the archive comment",
    "          M  page the listing (V)        Gpassword  garble the data",
    "Options before the command:",
    "  B[dir]  build the new archive in dir, then copy it",
    "  OT, NT  the archive gets the time of its newest entry (on, off)",
    "  OC, NC  never squash, always crunch (on, off)",
    "  -Q      no console output (first argument)",
};

// The closing part, shown after the help text and after the information.
const char* const HELP_CLOSING[] = {
    "Options start with \"-\" or the switch character; a list file is named with \"@\".",
    "Defaults come from BRENK.CFG (or VOMAR.CFG) in the current directory, or in",
    "the directory named by the environment variable of the file's name.",
    "Temporary files go to BRENKTMP, VOMARTMP, ARCTEMP or TMP (the first set).",
};

const char* const INFORMATION[] = {
    "",
    "BRENK keeps files in archives of the ARC format. It tries every method on",
    "each file and keeps the smallest: storing, packing (run-length), squeezing",
    "(Huffman), and crunching (12-bit LZW over packed data) or squashing (13-bit",
    "LZW, for large text files and very large files).",
    "",
    "Entries are kept in name order. A new archive is written beside the old one",
    "and takes its place only when it is complete, so a failed run leaves the",
    "old archive as it was. Comments for files and for the whole archive are",
    "kept in an area behind the archive's end, which other programs skip.",
    "",
    "Configuration keywords, one per line, in any case and spacing:",
    "  SQUASH DISABLE        never squash",
    "  ARCTIME LATEST        the archive gets the time of its newest entry",
    "  FILECHECK RELAXED     a name that finds nothing is only a warning",
    "  CASE LOWER            names are stored in lower case",
    "  TEMPNAMES FIXED       temporary files get fixed names ($BRENK.*)",
    "  ARCCOPY=dir           work directory for the B option",
    "",
};

template <size_t N>
void put_lines(const char* const (&lines)[N]) {
    for (const char* line : lines) put_line(line);
}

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
        fatal(run, "Password too long (at most ", std::to_string(NAME_BUFFER_SIZE - 1), " characters).");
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

void print_banner() { put_line(BANNER); }

void show_help(uint8_t exit_code) {
    put_lines(HELP);
    put_lines(HELP_CLOSING);
    end_run(exit_code);
}

void show_information() {
    put_lines(INFORMATION);
    put_lines(HELP_CLOSING);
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
            if (directory.size() >= NAME_BUFFER_SIZE) fatal(run, "Work directory too long: ", directory);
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
    if (base == name.size()) fatal(run, "No archive specified.");
    if (name.find('.', base) == std::string::npos) name += ".ARC";
    if (name.size() >= NAME_BUFFER_SIZE) {
        fatal(run, "Archive name too long (at most ", std::to_string(NAME_BUFFER_SIZE - 1) + " characters): ", name);
    }
    // A device would be read as the old archive and written as the new one.
    if (dos::is_device_name(name.c_str())) fatal(run, "Not an archive name (a device): ", name);
    options.archive_name = name;
    options.archive_base_name = name.substr(base);
    const std::string& b = options.archive_base_name;
    const size_t dot = b.find_last_of('.');
    options.work_file_name = (dot == std::string::npos ? b : b.substr(0, dot)) + ".$$$";
}

}  // namespace brenk
