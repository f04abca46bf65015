// The run's settings: ExtractOptions, the archive name, the destination and the
// list of file patterns, gathered in one RunSettings that the command line fills
// before the first archive is opened and that is passed down unchanged after.
#pragma once

#include <cstdint>
#include <string>

#include "unkavro/exit_codes.h"

namespace unkavro {

enum OutputMode : uint16_t { OUTPUT_FILES = 0, OUTPUT_TEST = 1, OUTPUT_CONSOLE = 2, OUTPUT_PRINTER = 3 };
enum SortKey : uint8_t { SORT_ARCHIVE, SORT_CRC, SORT_DATE, SORT_EXTENSION, SORT_NAME, SORT_SAVINGS, SORT_SIZE };

inline constexpr uint16_t DEFAULT_ATTRIBUTE_MASK = 0xFFF8;  // all but read-only, hidden, system
inline constexpr uint32_t NAME_BUFFER = 80;                 // 79 characters and the terminator

struct ExtractOptions {
    uint16_t output_mode = OUTPUT_FILES;
    bool page_console = false;
    bool keep_paths = false;
    bool newer_only = false;
    bool existing_only = false;
    bool overwrite = false;
    uint16_t attribute_mask = DEFAULT_ATTRIBUTE_MASK;
    SortKey sort_key = SORT_ARCHIVE;
    bool view = false;
    bool brief = false;
    bool reverse = false;
    const char* password_text = nullptr;
    bool comment_raw = false;
    bool restore_labels = false;
    bool no_32bit = false;
    const char* printer_device = nullptr;
    uint16_t printer_mode = 0;  // 0 leave alone, 1 cooked, 2 raw
    bool echo_command_line = false;
};

struct PatternNode {
    PatternNode* next;
    char* text;  // upper-cased
};

struct RunNames {
    RunNames() = default;
    RunNames(const RunNames&) = delete;  // the record owns its pattern list
    RunNames& operator=(const RunNames&) = delete;
    ~RunNames();

    char archive[NAME_BUFFER] = {};      // "" until the archive argument is taken
    char destination[NAME_BUFFER] = {};  // "" or ending in "/" or ":"
    PatternNode* patterns = nullptr;     // newest first
    char port_device[5] = {};            // "LPT1" or "COM1" with its number
};

// One record per run: options.printer_device may point into names.port_device.
struct RunSettings {
    ExtractOptions options;
    RunNames names;
    // The CRC-32 form the processor test chose (see crc32.h).
    bool crc_wide_form = false;
};

// True when the argument is an option word (starts with "-" or the switch character).
bool is_option_word(const char* word, char switch_char);
// Applies one option word; an invalid one shows the usage screen (and exits).
void apply_option(RunSettings& settings, const char* word);
// The option word as the echo shows it: the text of a -s password as asterisks.
std::string mask_password(const char* word, char switch_char);

// Adds a pattern (upper-cased) at the head of the list; exits with 4 on no memory.
void add_pattern(RunNames& names, const char* text, uint32_t length);
// Reads the entries of a list file into the patterns; exits with 9 when it
// cannot be opened.
void read_list_file(RunNames& names, const char* path);
// Handles an argument that is not an option word (archive, destination, pattern, @list).
void take_argument(RunNames& names, const char* argument);
// After the arguments: the usage screen without an archive, the default pattern.
void finish_arguments(RunNames& names);

// Shows a help screen and the closing screen, then exits with 10.
enum class HelpScreen { usage, names };
// Exit code 10, or 0 for --help.
[[noreturn]] void show_help_screen(HelpScreen screen, uint8_t exit_code = EXIT_HELP_SHOWN);

}  // namespace unkavro

namespace unkavro {
// Read access with deny-write sharing on DOS 3 and later, plain read before.
uint8_t archive_open_mode();
}  // namespace unkavro
