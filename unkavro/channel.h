// The message channel: every message of the program goes through these writers,
// which write through the shared console writer to its handle (standard output,
// or the message device of -#), without buffering and with the program's own
// CR LF line ends. Also the run's exit status with the work-done flag, and the two
// reporting routines.
#pragma once

#include <cstdint>

#include "dos/files.h"

namespace unkavro {

struct RunStatus {
    uint16_t exit_status = 0;  // 1 once a warning was printed
    bool work_done = false;    // a member was opened for output or listed
};
struct RunState;

void write_bytes(const void* bytes, uint32_t count);
void write_text(const char* text);
void write_char(char c);
void write_line_end();
void write_line(const char* text);
// A name from an archive or a directory: control bytes leave as "?", so that no
// name can move the cursor, clear the screen or hide a warning behind a CR.
void write_name(const void* bytes, uint32_t count);
void write_name(const char* text);
void write_spaces(uint32_t count);
void write_hyphens(uint32_t count);
void write_digit(uint32_t digit);
void write_two_digits(uint32_t value);  // modulo 100, with a leading zero
// Right-aligned in 7 columns; larger values take as many more columns as they need.
void write_number(uint64_t value);
// 100 - part * 100 / whole, as " 5%", "42%" or "100%"; 0 when whole is 0 or the
// part exceeds the whole.
void write_percentage(uint64_t part, uint64_t whole);

// The common prefix and warning word, without touching the exit status.
void write_warning_lead();
// The prefix, the warning word and the message; sets the run's exit status to 1. No line end.
void report_warning(RunState& run, const char* message);
// A line end, the prefix, the message, the argument and a line end; then the
// output file being written is removed and the program ends.
[[noreturn]] void fatal_error(const char* message, const char* argument, uint8_t exit_code);

// Every end of a run: messages or a listing that could not be written (a full
// disk behind standard output) turn a clean end into EXIT_DISK_FULL.
[[noreturn]] void end_run(uint8_t exit_code);

}  // namespace unkavro
