// The console writers, warn and fatal.
#include "brenk/console_out.h"

#include <cstring>
#include <string>

#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "brenk/temp_files.h"
#include "common/console.h"
#include "common/run_end.h"

namespace brenk {

void put_text(std::string_view text) { common::console_write(text.data(), text.size()); }

void put_line(std::string_view text) {
    put_text(text);
    put_line_end();
}

void put_line_end() { common::console_write_line_end(); }

void put_char(char c) { common::console_write(&c, 1); }

void put_spaces(size_t count) {
    static const char spaces[64] = "                                                               ";
    while (count > 0) {
        const size_t n = count < 63 ? count : 63;
        common::console_write(spaces, n);
        count -= n;
    }
}

void put_dashes(size_t count) {
    for (size_t i = 0; i < count; ++i) put_char('-');
}

void put_name(std::string_view name) { common::console_name(name.data(), name.size()); }

void put_long8(uint64_t value) {
    // Eight positions, the leading ones blank; a number of more digits is shown
    // whole and widens its column.
    char digits[21];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[24];
    size_t at = 0;
    text[at++] = ' ';
    for (size_t pad = count; pad < 8; ++pad) text[at++] = ' ';
    while (count != 0) text[at++] = digits[--count];
    text[at++] = ' ';
    text[at++] = ' ';
    common::console_write(text, at);
}

void put_ratio(uint64_t length, uint64_t size) {
    char text[3] = {' ', '0', '%'};
    if (length != 0) {
        // The quotient in 64 bits, so that no size overflows it; the saving
        // wraps at 16 bits as the column always has: a file that grew shows
        // some two digits.
        const uint64_t quotient = size * 100u / length;
        const uint16_t saving = static_cast<uint16_t>(100u - quotient);
        const uint16_t tens = saving / 10;
        text[0] = tens == 0 ? ' ' : static_cast<char>('0' + tens % 10);
        text[1] = static_cast<char>('0' + saving % 10);
    }
    common::console_write(text, sizeof text);
}

void notice(std::string_view message, std::string_view name) {
    put_text(text::MESSAGE_PREFIX);
    put_text(message);
    put_name(name);
    put_line_end();
}

void warn(RunState& run, std::string_view message, std::string_view name) {
    ++run.console.warnings;
    notice(message, name);
}

void note_unanswered(RunState& run) { ++run.console.warnings; }

void fatal(RunState& run, std::string_view a, std::string_view b, std::string_view c) {
    // A Ctrl-Break from here on is ignored, so the clean-up and the message
    // always run to their end.
    run.console.ending = true;
    // The texts may be the paths of the very files the clean-up removes.
    const std::string message = std::string(a) + std::string(b) + std::string(c);
    // In the final phase the complete work file stays (the message names it);
    // the temporary files are of no use to anyone once the run ends.
    if (cleanup_files(run.temp) == 0) remove_temporary_files(run.temp);
    put_line_end();
    put_text(text::MESSAGE_PREFIX);
    put_name(message);
    put_line_end();
    if (run.console.fatal_ends_listing) throw ListingEnded{};
    end_run(1);
}

// Output that could not be written (a full disk behind standard output) is a
// failure like any other.
void end_run(uint8_t exit_code) { common::end_run(exit_code, 1); }

}  // namespace brenk
