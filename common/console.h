// The console writer and the key prompt that every program uses.
//
// Output leaves unbuffered through one DOS handle (standard output unless a program
// chooses another), so nothing is pending when a key is read or the program ends.
// The "text" writers are in text mode: each "\n" leaves as CR LF. The raw writer
// sends bytes as they are, for programs that write their own line ends and for
// member data shown on the screen. Tests may catch the bytes through a sink.
//
// The prompt reads keys through the layer (type-ahead flushed, no echo) until one of
// the accepted keys comes, so pipes, terminals and end of input behave alike in
// every program. The wording of the question and of the answer stay with the
// program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/files.h"

namespace common {

// The handle console output goes to (dos::STDOUT at start).
void console_set_handle(dos::Handle handle);
dos::Handle console_handle();

// Replaces the destination of everything written (nullptr restores the handle).
using ConsoleSink = void (*)(const char* bytes, size_t count);
void console_set_sink(ConsoleSink sink);

// Forgets what the console met in an earlier run in this process (lost or closed
// output, the end of input); a process starts clean.
void console_start_run();

// True once a write to the console handle failed or was cut short (standard
// output redirected to a full disk, say): a run whose listing or messages were
// lost must not end as if all went well.
bool console_output_lost();

// When the reader of the console pipe has closed it (`| head`), nothing written
// afterwards can reach anyone. A run that only reads (a listing, a test, member
// data shown on the console) then ends at once, quietly, as Linux programs do
// (by SIGPIPE, after removing unfinished output files); any other run keeps
// working with its console output dropped, so a closed pipe never stops a
// change half way. The closed pipe is not a lost output: the run's status stays.
void console_end_run_when_closed(bool end_run);
bool console_output_closed();

// Raw bytes, exactly as given.
void console_write(const void* bytes, size_t count);
void console_write_line_end();  // CR LF

// Text mode: "\n" becomes CR LF. Text and names leave in the user's encoding
// (dos::write_text: UTF-8 in a UTF-8 locale, to a pipe or file too); the raw
// writers and console_text_bytes (member data shown on the screen) send the bytes
// as they are.
void console_text(const char* text);
void console_text_bytes(const void* bytes, size_t count);
void console_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_repeat(char c, size_t count);

// Names from outside the program (an archive, a list file, the host) may hold
// control bytes that would move the cursor, clear the screen or hide a line: each
// byte below 0x20 and 0x7F shows as "?", and so, outside a UTF-8 locale, does each
// byte 0x80..0x9F (8-bit controls to a terminal there).
inline bool is_control_byte(uint8_t c) { return c < 0x20 || c == 0x7F; }
// Writes such a name raw, its control bytes as "?".
void console_name(const void* bytes, size_t count);
// The same name as text fit for a message (for printf-style formats).
std::string printable_name(std::string_view name);

// The key a Ctrl-Break gives when the program's break handler lets the run go on:
// the prompt returns it instead of asking again.
inline constexpr uint8_t KEY_BREAK = 0x03;

enum class KeyCase : uint8_t { exact, ignore };

// Reads keys until one that is in `accepted` (zero-terminated; nullptr or "" takes
// any key) and returns it as typed. With KeyCase::ignore, letters match in either
// case. Returns KEY_BREAK as described above. At end of input (a script's
// </dev/null) the question is answered `no`, the program's own "no" key, and
// every later question is answered so too without reading.
uint8_t prompt_key(const char* accepted, KeyCase match, uint8_t no);

// Reads a line (dos::read_line, echoed as typed). At end of input the answer is
// the empty line, and every later line is empty too without reading.
uint16_t prompt_line(char* buffer, uint16_t max_length);

// Called after the program has echoed the answer of a question (a key, or a line
// read with dos::read_line): true when the answer came from the end of input.
// The first such answer of a run is followed by the line "no answer: input ended"
// (once per run); the program counts the question as skipped work.
bool answered_by_end_of_input();

}  // namespace common
