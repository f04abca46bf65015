// Console output of the program: every text goes through here.
//
// Standard output is in text mode: each "\n" of a text leaves as CR LF. Output is
// written unbuffered through the DOS layer's handle 1, so nothing is pending when
// a key is read or the program ends. Tests of the core may redirect the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morva {

// Writes a zero-terminated text.
void out_text(const char* text);
// Formatted text (printf rules).
void out_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes count raw bytes (line ends converted like any text).
void out_bytes(const uint8_t* bytes, size_t count);
// Writes count copies of a character.
void out_repeat(char c, unsigned count);

// Replaces the destination of the converted bytes (nullptr restores standard output).
using OutputSink = void (*)(const char* bytes, size_t count);
void set_output_sink(OutputSink sink);

}  // namespace morva
