// Splitting the DOS command line and applying its options.
#include "morva/command_line.h"

#include <cstring>

#include "common/archive_names.h"
#include "common/console.h"
#include "dos/names.h"
#include "morva/errors.h"
#include "morva/messages.h"

namespace morva {

namespace {

// Turns the arguments into run settings in three steps that build on each other: split_arguments
// sorts them into options and names, apply_options sets the defaults and then applies the recorded
// options in order, so a later one wins, and complete_archive_name finishes the name. The strings
// are cut and changed in place, and the settings keep pointers into them, so argv must stay alive
// as long as they are used. Input that breaks a rule ends in fatal.
void print_dashes_line() {
    common::console_repeat('-', 74);
    common::console_text("\n");
}

// Upper case as DOS folds names, accented letters of code page 437 included, so
// that a name typed in lower case selects the entry that holds its DOS name.
char upper(char c) { return static_cast<char>(dos::names::upper_char(static_cast<uint8_t>(c))); }

// In a name (not an option, where "/" starts the next one) "/" separates
// directories exactly as "\" does; the rest of the program sees only "\".
void use_backslashes(char* name) {
    for (char* p = name; *p; ++p) {
        if (*p == '/') *p = '\\';
    }
}

void record_option(RunSettings& s, char* start) {
    if (s.option_count >= MAX_OPTIONS) fatal(ERR_TOO_MANY_OPTIONS);
    s.options[s.option_count++] = start;
}

// "-M0-C100" and "/M0/C100" both give M0 and C100; an option ends at the next
// "/" or "-", which becomes its terminator.
void split_option_group(RunSettings& s, char* text) {
    // A lone "/" or "-" gives no option, while a doubled one records an empty option, which
    // apply_options refuses. Since both characters end an option, a destination given with D
    // cannot contain them.
    char* p = text + 1;
    while (*p) {
        record_option(s, p);
        while (*p && *p != '/' && *p != '-') ++p;
        if (*p) *p++ = '\0';
    }
}

void set_archive_name(RunSettings& s, const char* text) {
    // A length equal to the array size is refused too, because the terminator needs the last
    // place.
    if (std::strlen(text) >= ARCHIVE_NAME_SIZE) fatal(ERR_NAME_TOO_LONG, text);
    std::strcpy(s.archive_name, text);
}

// atol on a 32-bit long, truncated to 16 bits: only the low 16 bits survive.
uint16_t parse_compression_index(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+') ++text;
    uint16_t value = 0;
    while (*text >= '0' && *text <= '9') {
        // Cutting to 16 bits at each digit gives the same result as cutting once at the end: 65836
        // becomes 300. Text without digits and 65536 both give 0, which apply_options refuses.
        value = static_cast<uint16_t>(value * 10u + static_cast<uint16_t>(*text - '0'));
        ++text;
    }
    return value;
}

// Leaves a path that a name can be appended to directly: OUT becomes OUT\, while C: stays as it
// is. An empty text keeps the cleared destination.
void set_destination(RunSettings& s, const char* text) {
    if (text[0] == '\0') return;
    if (std::strcmp(text, ".") == 0) {
        std::strcpy(s.dest_path, "\\");
        return;
    }
    size_t length = std::strlen(text);
    char last = text[length - 1];
    bool needs_backslash = last != ':' && last != '\\';
    // The backslash still to be added is counted in, so the strcat below cannot overrun the array.
    if (length + (needs_backslash ? 1 : 0) >= DEST_PATH_SIZE) fatal(ERR_BAD_DESTINATION, text);
    std::strcpy(s.dest_path, text);
    if (needs_backslash) std::strcat(s.dest_path, "\\");
}

}  // namespace

unsigned directory_part_length(const char* path) {
    return static_cast<unsigned>(common::directory_part_length(path, DIRECTORY_SEPARATORS));
}

void print_banner() {
    common::console_text(text::BANNER);
}

void print_usage() {
    common::console_text(text::USAGE_LINE);
    print_dashes_line();
    common::console_text(text::USAGE_BODY);
    print_dashes_line();
    common::console_text(text::USAGE_WARNING);
}

void split_arguments(int argc, char** argv, RunSettings& s) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        // Done before the argument is sorted, so the option letters need comparing in upper case
        // only.
        for (char* p = arg; *p; ++p) *p = upper(*p);
        if (arg[0] == '/' || arg[0] == '-') {
            split_option_group(s, arg);
            continue;
        }
        ++positional;
        // Runs for the archive name and file names but not for the command word. Options may stand
        // anywhere between them, as they do not count as positions.
        if (positional > 1) use_backslashes(arg);
        if (positional == 1) {
            s.command_word = arg;
        } else if (positional == 2) {
            set_archive_name(s, arg);
        } else {
            if (std::strlen(arg) > MAX_FILE_SPEC_LENGTH) fatal(ERR_NAME_TOO_LONG, arg);
            s.file_list.push_back(arg);
            s.file_count = static_cast<uint32_t>(s.file_list.size());
        }
    }
}

void apply_options(RunSettings& s) {
    s.method = 1;
    s.compression_index = 300;
    s.extract_mode = MODE_FILES;
    s.dest_path[0] = '\0';
    for (uint16_t i = 0; i < s.option_count; ++i) {
        const char* option = s.options[i];
        switch (option[0]) {
            case 'M':
                // A bare M gives '\0' - '0', which wraps to 208 as a byte and is refused with
                // everything else above 1. Text after the digit is ignored.
                s.method = static_cast<uint8_t>(option[1] - '0');
                if (s.method > 1) fatal(ERR_UNKNOWN_SWITCH, option);
                break;
            case 'C':
                s.compression_index = parse_compression_index(option + 1);
                if (s.compression_index == 0) fatal(ERR_UNKNOWN_SWITCH, option);
                break;
            case 'D': set_destination(s, option + 1); break;
            case 'S': s.extract_mode = MODE_SCREEN; break;
            case 'X':
                common::console_text(text::NOT_IMPLEMENTED);
                fatal(ERR_UNKNOWN_SWITCH, option);
            default: fatal(ERR_UNKNOWN_SWITCH, option);
        }
    }
}

void complete_archive_name(RunSettings& s) {
    char* name = s.archive_name;
    bool dot_seen = false;
    const char* extension = nullptr;
    for (char* p = name; *p; ++p) {
        if (*p == '\\') {
            // A dot in a directory name does not count as an extension: A.B\C becomes A.B\C.MRV.
            dot_seen = false;
        } else if (*p == '.') {
            dot_seen = true;
            extension = p + 1;
        }
    }
    if (!dot_seen) {
        if (std::strlen(name) + 4 >= ARCHIVE_NAME_SIZE) fatal(ERR_NAME_TOO_LONG, name);
        std::strcat(name, ".MRV");
    } else if (std::strcmp(extension, "MRV") != 0) {
        // Any other extension, an empty one as in "FOO." included, needs the user's consent.
        common::console_format(text::CONFIRM_ARCHIVE_NAME, name);
        if (!ask_yes_no()) fatal(ERR_NOT_CONFIRMED);
    }
    // Points into archive_name itself, so a copy of the settings would still refer to the
    // original's array.
    s.archive_name_part = name + directory_part_length(name);
}

}  // namespace morva
