// Message channel writers and the reporting routines.
#include "unkavro/channel.h"

#include <cstdlib>
#include <cstring>

#include "common/console.h"
#include "common/output_file.h"
#include "common/run_end.h"
#include "unkavro/exit_codes.h"
#include "unkavro/messages.h"
#include "unkavro/run_state.h"

namespace unkavro {

void write_bytes(const void* bytes, uint32_t count) {
    common::console_write(bytes, count);
}

void write_text(const char* text) { write_bytes(text, static_cast<uint32_t>(std::strlen(text))); }

void write_char(char c) { write_bytes(&c, 1); }

void write_line_end() { write_bytes("\r\n", 2); }

void write_line(const char* text) {
    write_text(text);
    write_line_end();
}

void write_name(const void* bytes, uint32_t count) { common::console_name(bytes, count); }

// The length comes from the terminator, so a name that may hold zero bytes needs the counted form.
void write_name(const char* text) { write_name(text, static_cast<uint32_t>(std::strlen(text))); }

void write_spaces(uint32_t count) { common::console_repeat(' ', count); }

void write_hyphens(uint32_t count) { common::console_repeat('-', count); }

void write_digit(uint32_t digit) { write_char(static_cast<char>('0' + digit % 10)); }

void write_two_digits(uint32_t value) {
    // The tens are reduced modulo 10 as well, so 1994 gives 199, then 9, and prints as 94.
    const char digits[2] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    write_bytes(digits, 2);
}

// Digits are laid down from the end of the array towards its start, lowest first. The loop runs
// once even for 0, and the 20 digits of the largest 64-bit value fit in the 24 places.
void write_number(uint64_t value) {
    char digits[24];
    int n = 0;
    do {
        digits[sizeof digits - 1 - n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < 7) digits[sizeof digits - 1 - n++] = ' ';
    write_bytes(digits + sizeof digits - n, static_cast<uint32_t>(n));
}

void write_percentage(uint64_t part, uint64_t whole) {
    uint32_t p = 0;
    // A whole of 0 skips the division and prints as 0%.
    if (whole != 0) {
        // part * 100 fits 64 bits for every 32-bit size and every sum of them.
        const uint64_t used = part * 100 / whole;
        // The quotient is cut, not rounded: 1 of 3 gives 33 used and prints 67%. Above 100 the
        // unsigned subtraction would wrap, hence the test.
        p = used > 100 ? 0 : static_cast<uint32_t>(100 - used);
    }
    char out[4];
    uint32_t n = 0;
    if (p == 100) {
        out[n++] = '1';
        out[n++] = '0';
        out[n++] = '0';
    } else {
        // A blank stands in for a zero tens digit, so values below 100 take three columns; 100%
        // takes four.
        out[n++] = p / 10 == 0 ? ' ' : static_cast<char>('0' + p / 10);
        out[n++] = static_cast<char>('0' + p % 10);
    }
    out[n++] = '%';
    write_bytes(out, n);
}

void write_warning_lead() {
    write_text(text::PREFIX);
    write_text(text::WARNING);
}

// The run goes on afterwards, and the line is left open for the caller to add to.
void report_warning(RunState& run, const char* message) {
    write_warning_lead();
    write_text(message);
    run.status.exit_status = EXIT_WARNING;
}

void fatal_error(const char* message, const char* argument, uint8_t exit_code) {
    write_line_end();
    write_text(text::PREFIX);
    write_text(message);
    // The argument can be a path or other outside text, so it goes through the name writer.
    write_name(argument);
    write_line_end();
    // This must come before end_run, which does not return.
    common::discard_all_output_files();
    end_run(exit_code);
}

void end_run(uint8_t exit_code) { common::end_run(exit_code, EXIT_DISK_FULL); }

}  // namespace unkavro
