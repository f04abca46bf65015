// Option words: one letter per word, folded to upper case by clearing bit 5, with
// the sub-letters some letters take from the rest of their word.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/console.h"
#include "dos/files.h"
#include "dos/system.h"
#include "unkavro/channel.h"
#include "unkavro/messages.h"
#include "unkavro/options.h"

namespace unkavro {

namespace {

// There is no test for a letter: 'a' (0x61) becomes 'A' (0x41), but '1' (0x31) becomes 0x11, so
// digits have to be compared before folding.
char fold_upper(char c) { return static_cast<char>(c & ~0x20); }

// On false `key` keeps its value. Callers pass the same key for each letter of a word, so the last
// letter wins: "ns" ends as SORT_SIZE.
bool sort_letter(char c, SortKey& key) {
    switch (fold_upper(c)) {
        case 'C': key = SORT_CRC; return true;
        case 'D': key = SORT_DATE; return true;
        case 'E': key = SORT_EXTENSION; return true;
        case 'N': key = SORT_NAME; return true;
        case 'P': key = SORT_SAVINGS; return true;
        case 'S': key = SORT_SIZE; return true;
        default: return false;
    }
}

// An unknown letter gives 0, which changes nothing when the caller sets or clears it in the mask;
// unlike a bad sort letter it does not end the run.
uint16_t attribute_letter(char c) {
    switch (fold_upper(c)) {
        case 'H': return dos::ATTR_HIDDEN;
        case 'R': return dos::ATTR_READ_ONLY;
        case 'S': return dos::ATTR_SYSTEM;
        default: return 0;
    }
}

void printer_letters(RunSettings& settings, const char* rest) {
    ExtractOptions& options = settings.options;
    char* port = settings.names.port_device;
    // Filled only when empty, so a second P word keeps the port chosen by an earlier one. The 5
    // bytes are four characters and the terminator.
    if (port[0] == '\0') std::memcpy(port, text::PORT_DEVICE, 5);
    if (options.printer_device == nullptr) options.printer_device = text::PRINTER_DEVICE;
    for (; *rest != '\0'; ++rest) {
        const char c = *rest;
        if (c >= '1' && c <= '4') {
            // Index 3 is the port's number. The letter C copies a whole name over it, so a digit
            // has to follow C to count.
            port[3] = c;
            options.printer_device = port;
            continue;
        }
        switch (fold_upper(c)) {
            case 'A': options.printer_mode = 1; break;
            case 'B': options.printer_mode = 2; break;
            case 'C':
                std::memcpy(port, text::SECOND_PORT_DEVICE, 5);
                options.printer_device = port;
                break;
            default: show_help_screen(HelpScreen::usage);
        }
    }
}

}  // namespace

uint8_t archive_open_mode() {
    return dos::get_version().major >= 3 ? dos::ACCESS_READ | dos::SHARE_DENY_WRITE : dos::ACCESS_READ;
}

// A lone "-" passes too; apply_option then finds no letter and shows the usage screen.
bool is_option_word(const char* word, char switch_char) {
    return word[0] == '-' || word[0] == switch_char;
}

void apply_option(RunSettings& settings, const char* word) {
    ExtractOptions& options = settings.options;
    const char raw = word[1];
    // For a one-character word `rest` stays on the terminator instead of stepping past it.
    const char* rest = raw == '\0' ? word + 1 : word + 2;
    // "$" and "3" are taken as they stand; folding them would make them other codes.
    if (raw == '$') {
        options.restore_labels = true;
        return;
    }
    if (raw == '3') {
        options.no_32bit = true;
        return;
    }
    switch (fold_upper(raw)) {
        case 'C':
            options.output_mode = OUTPUT_CONSOLE;
            if (fold_upper(rest[0]) == 'M') options.page_console = true;
            return;
        case 'D': options.keep_paths = true; return;
        case 'E':
        case 'X':
            for (; *rest != '\0'; ++rest) {
                if (!sort_letter(*rest, options.sort_key)) show_help_screen(HelpScreen::usage);
            }
            return;
        case 'F':
            // open_file_output tests existing_only only inside its check for an existing file,
            // which overwrite skips unless newer_only is set; hence both flags.
            options.existing_only = true;
            options.newer_only = true;
            return;
        // No break is needed here or at L: show_help_screen does not return.
        case 'H': show_help_screen(HelpScreen::usage);
        case 'J':
            for (; *rest != '\0'; ++rest) {
                const uint16_t bit = attribute_letter(*rest);
                // The unfolded letter decides: J adds bits, j removes them. From the default
                // 0xFFF8, "-Jhr" gives 0xFFFB and a later "-jr" gives 0xFFFA.
                if (raw == 'J') {
                    options.attribute_mask = static_cast<uint16_t>(options.attribute_mask | bit);
                } else {
                    options.attribute_mask = static_cast<uint16_t>(options.attribute_mask & ~bit);
                }
            }
            return;
        case 'L': show_help_screen(HelpScreen::names);
        case 'N': options.newer_only = true; return;
        case 'O': options.overwrite = true; return;
        case 'P':
            options.output_mode = OUTPUT_PRINTER;
            printer_letters(settings, rest);
            return;
        case 'Q': options.comment_raw = rest[0] != '-'; return;
        case 'S':
            if (rest[0] == '\0') show_help_screen(HelpScreen::usage);
            // This points into the argument itself, so `word` must outlive the settings' use of
            // it. Its case is kept.
            options.password_text = rest;
            return;
        case 'T': options.output_mode = OUTPUT_TEST; return;
        case 'V':
            options.view = true;
            for (; *rest != '\0'; ++rest) {
                const char c = fold_upper(*rest);
                // B and R are taken first because sort_letter would reject them; "-vbs" sets brief
                // and sorts by size.
                if (c == 'B') {
                    options.brief = true;
                } else if (c == 'R') {
                    options.reverse = true;
                } else if (!sort_letter(*rest, options.sort_key)) {
                    show_help_screen(HelpScreen::usage);
                }
            }
            return;
        // '^' (0x5E) has bit 5 clear already, so it survives folding and can be a case here.
        case '^': options.echo_command_line = true; return;
        default: show_help_screen(HelpScreen::usage);
    }
}

RunNames::~RunNames() {
    while (patterns != nullptr) {
        // The link is read before its node is freed. Nodes must come from malloc, and an empty
        // list skips the loop.
        PatternNode* next = patterns->next;
        std::free(patterns);  // the node and its text are one block
        patterns = next;
    }
}

std::string mask_password(const char* word, char switch_char) {
    std::string shown(word);
    if (is_option_word(word, switch_char) && fold_upper(word[1]) == 'S') {
        // Starts after the switch character and the letter: "-sabc" is shown as "-s***", with its
        // length unchanged.
        for (size_t i = 2; i < shown.size(); ++i) shown[i] = '*';
    }
    return shown;
}

void show_help_screen(HelpScreen screen, uint8_t exit_code) {
    write_text(screen == HelpScreen::usage ? text::USAGE_SCREEN : text::NAMES_SCREEN);
    write_text(text::CLOSING_SCREEN);
    end_run(exit_code);
}

}  // namespace unkavro
