// Console and keyboard.
//
// Output goes out exactly as written, except that on a terminal whose locale is
// UTF-8, code page 437 characters are shown as their Unicode equivalents (this
// happens inside write_file for handles that are terminals). Key reads take one key
// without echo after flushing the type-ahead: from the controlling terminal in raw
// mode when standard input is a terminal, otherwise the next byte of standard input.
// End of input at read_key or read_line acts as a Ctrl-Break; if the program's
// break handler returns, the read gives 0x03. The "before_end" forms report the
// end of input instead, for programs that answer a question themselves then.
#pragma once

#include <cstdint>

#include "dos/error.h"
#include "dos/files.h"

namespace dos {

// Whether text for the user leaves as UTF-8: the first of LC_ALL, LC_CTYPE and
// LANG that is set names UTF-8.
bool text_is_utf8();
// Writes code page 437 text for the user (messages, names) in the locale's
// encoding wherever the handle goes: in a UTF-8 locale each byte from 0x80 leaves
// as its UTF-8 form, to a pipe or file too (a terminal also shows the control
// bytes that DOS shows as symbols, as write_file does); in other locales the
// bytes leave as they are. Returns the count of DOS bytes written, 0 when the
// text was cut short (a full disk).
Result<uint32_t> write_text(Handle handle, const void* bytes, uint32_t count);

// Writes one character to standard output (interrupt 21h function 02h).
void put_char(char c);
// Writes a zero-terminated text to standard output.
void put_text(const char* text);
// Flushes the type-ahead, then reads one key without echo (functions 0Ch/08h).
uint8_t read_key();
// Buffered line input (function 0Ah): reads up to max_length characters into
// buffer (zero-terminated, the line end not stored), echoing them; returns the count.
uint16_t read_line(char* buffer, uint16_t max_length);

// The same reads; false at end of input (nothing is raised). A Ctrl-C typed is
// still a Ctrl-Break. A last line that the end of input
// ends is a line; read_line_before_end is false only when nothing came.
bool read_key_before_end(uint8_t& key);
bool read_line_before_end(char* buffer, uint16_t max_length, uint16_t& length);

}  // namespace dos
