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

// True once a write to the console handle failed or was cut short (standard
// output redirected to a full disk, say): a run whose listing or messages were
// lost must not end as if all went well.
bool console_output_lost();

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

// The key a Ctrl-Break gives when the program's break handler lets the run go on
// (and at end of input): the prompt returns it instead of asking again, because
// asking again would read the same end of input forever.
inline constexpr uint8_t KEY_BREAK = 0x03;

enum class KeyCase : uint8_t { exact, ignore };

// Reads keys until one that is in `accepted` (zero-terminated; nullptr or "" takes
// any key) and returns it as typed. With KeyCase::ignore, letters match in either
// case. Returns KEY_BREAK as described above.
uint8_t prompt_key(const char* accepted, KeyCase match = KeyCase::exact);

}  // namespace common
