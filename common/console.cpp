// The CR LF console writer and the one key prompt.
#include "common/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/run_end.h"
#include "dos/console.h"
#include "dos/system.h"

namespace common {

namespace {

dos::Handle g_handle = dos::STDOUT;
ConsoleSink g_sink = nullptr;
// What the console has met in this run.
struct ConsoleRun {
    bool output_lost = false;
    bool output_closed = false;
    bool end_run_when_closed = false;
    bool input_ended = false;         // a read met the end of input
    bool last_answer_ended = false;   // the last question was answered by it
    bool input_end_told = false;      // "no answer: input ended" was written
} g_run;

// Text leaves in the user's encoding (names and messages are code page 437);
// raw bytes leave as they are.
enum class Bytes : uint8_t { text, raw };

void emit(const char* bytes, size_t count, Bytes kind = Bytes::text) {
    if (count == 0) return;
    if (g_sink != nullptr) {
        g_sink(bytes, count);
        return;
    }
    if (g_run.output_closed) return;
    const uint32_t size = static_cast<uint32_t>(count);
    const dos::Result<uint32_t> written =
        kind == Bytes::text ? dos::write_text(g_handle, bytes, size) : dos::write_file(g_handle, bytes, size);
    if (written.error == dos::ERROR_BROKEN_PIPE) {
        g_run.output_closed = true;
        if (g_run.end_run_when_closed) end_run_for_closed_output();
        return;
    }
    if (!written.ok() || written.value != count) g_run.output_lost = true;
}

// Converts in pieces through a local buffer: no shared state, so a break handler
// that prints while another text is half written is harmless.
void write_converted(const char* bytes, size_t count, Bytes kind = Bytes::text) {
    char piece[1024];
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        if (used + 2 > sizeof piece) {
            emit(piece, used, kind);
            used = 0;
        }
        if (bytes[i] == '\n') piece[used++] = '\r';
        piece[used++] = bytes[i];
    }
    emit(piece, used, kind);
}

// A byte of a name that is shown as "?": the control bytes, and outside a UTF-8
// locale also 0x80..0x9F, which a terminal there takes for 8-bit controls (0x9B
// starts a command sequence as ESC [ does). In a UTF-8 locale they are the code
// page 437 letters they stand for.
bool hidden_in_name(uint8_t c, bool utf8) { return is_control_byte(c) || (!utf8 && c >= 0x80 && c <= 0x9F); }

char fold(uint8_t key) {
    return static_cast<char>(key >= 'a' && key <= 'z' ? key - ('a' - 'A') : key);
}

bool accepted_key(const char* accepted, uint8_t key, KeyCase match) {
    if (accepted == nullptr || accepted[0] == '\0') return true;
    if (key == 0) return false;
    for (const char* p = accepted; *p != '\0'; ++p) {
        const uint8_t want = static_cast<uint8_t>(*p);
        if (want == key) return true;
        if (match == KeyCase::ignore && fold(want) == fold(key)) return true;
    }
    return false;
}

}  // namespace

void console_set_handle(dos::Handle handle) { g_handle = handle; }
dos::Handle console_handle() { return g_handle; }
void console_set_sink(ConsoleSink sink) { g_sink = sink; }

void console_write(const void* bytes, size_t count) { emit(static_cast<const char*>(bytes), count, Bytes::raw); }

void console_write_line_end() { emit("\r\n", 2, Bytes::raw); }

void console_text(const char* text) { write_converted(text, std::strlen(text)); }

void console_text_bytes(const void* bytes, size_t count) {
    write_converted(static_cast<const char*>(bytes), count, Bytes::raw);
}

void console_format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the whole text would need, so a result of 600 is reduced to the
    // 511 characters that the buffer really holds.
    const size_t length = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    write_converted(text, length);
}

void console_start_run() { g_run = ConsoleRun{}; }
bool console_output_lost() { return g_run.output_lost; }
void console_end_run_when_closed(bool end_run) {
    g_run.end_run_when_closed = end_run;
    if (end_run && g_run.output_closed) end_run_for_closed_output();
}
bool console_output_closed() { return g_run.output_closed; }

void console_name(const void* bytes, size_t count) {
    const char* p = static_cast<const char*>(bytes);
    const bool utf8 = dos::text_is_utf8();
    size_t run = 0;  // clean bytes waiting to be written in one piece
    for (size_t i = 0; i < count; ++i) {
        if (!hidden_in_name(static_cast<uint8_t>(p[i]), utf8)) {
            ++run;
            continue;
        }
        emit(p + i - run, run);
        run = 0;
        emit("?", 1);
    }
    emit(p + count - run, run);
}

std::string printable_name(std::string_view name) {
    std::string shown(name);
    const bool utf8 = dos::text_is_utf8();
    for (char& c : shown)
        if (hidden_in_name(static_cast<uint8_t>(c), utf8)) c = '?';
    return shown;
}

void console_repeat(char c, size_t count) {
    char run[128];
    std::memset(run, c, sizeof run);
    while (count > 0) {
        const size_t n = count < sizeof run ? count : sizeof run;
        // A count of 300 goes out as 128, 128 and 44. Since this is a text writer, a repeated "\n"
        // leaves as that many CR LF pairs.
        write_converted(run, n);
        count -= n;
    }
}

uint8_t prompt_key(const char* accepted, KeyCase match, uint8_t no) {
    g_run.last_answer_ended = false;
    for (;;) {
        uint8_t key = 0;
        if (g_run.input_ended || !dos::read_key_before_end(key)) {
            g_run.input_ended = g_run.last_answer_ended = true;
            return no;
        }
        if (key == KEY_BREAK) return key;
        if (accepted_key(accepted, key, match)) return key;
    }
}

uint16_t prompt_line(char* buffer, uint16_t max_length) {
    g_run.last_answer_ended = false;
    uint16_t length = 0;
    if (g_run.input_ended || !dos::read_line_before_end(buffer, max_length, length)) {
        g_run.input_ended = g_run.last_answer_ended = true;
        buffer[0] = '\0';
        return 0;
    }
    return length;
}

bool answered_by_end_of_input() {
    if (!g_run.last_answer_ended) return false;
    g_run.last_answer_ended = false;
    if (!g_run.input_end_told) {
        g_run.input_end_told = true;
        console_text("no answer: input ended\n");
    }
    return true;
}

}  // namespace common
