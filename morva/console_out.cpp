// Text-mode standard output: LF becomes CR LF on the way out.
#include "morva/console_out.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dos/files.h"

namespace morva {
namespace {

OutputSink g_sink = nullptr;

void emit(const char* bytes, size_t count) {
    if (count == 0) return;
    if (g_sink) {
        g_sink(bytes, count);
        return;
    }
    dos::write_file(dos::STDOUT, bytes, static_cast<uint32_t>(count));
}

// Converts in pieces through a small local buffer (no state, so a break handler
// that prints while another text is half written is harmless).
void write_converted(const char* bytes, size_t count) {
    char piece[1024];
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        if (used + 2 > sizeof piece) {
            emit(piece, used);
            used = 0;
        }
        if (bytes[i] == '\n') piece[used++] = '\r';
        piece[used++] = bytes[i];
    }
    emit(piece, used);
}

}  // namespace

void set_output_sink(OutputSink sink) { g_sink = sink; }

void out_text(const char* text) { write_converted(text, std::strlen(text)); }

void out_bytes(const uint8_t* bytes, size_t count) {
    write_converted(reinterpret_cast<const char*>(bytes), count);
}

void out_repeat(char c, unsigned count) {
    char line[128];
    while (count > 0) {
        unsigned n = count < sizeof line ? count : sizeof line;
        std::memset(line, c, n);
        write_converted(line, n);
        count -= n;
    }
}

void out_format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    size_t length = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    write_converted(text, length);
}

}  // namespace morva
