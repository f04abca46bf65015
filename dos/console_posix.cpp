// Console output and keyboard input on the host.
//
// Keys come from the terminal in raw mode when standard input is one (the mode is
// switched for each read and restored right after, and at exit), otherwise they are
// the next bytes of standard input. End of input at a key read is a Ctrl-Break.
// Terminal output is shown in Unicode when the locale is UTF-8, so the box and
// accent characters of code page 437 look as they did on a DOS screen.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/console.h"
#include "dos/host.h"
#include "dos/names.h"
#include "dos/system.h"

namespace dos {
namespace host {

uint32_t write_all(int fd, const void* data, uint32_t count, int& error_number) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    error_number = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_number = errno;
            break;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

bool locale_is_utf8() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        value = std::getenv(name);
        if (value != nullptr && *value != '\0') break;
        value = nullptr;
    }
    if (value == nullptr) return false;
    std::string text(value);
    for (char& ch : text) ch = static_cast<char>(names::upper_char(static_cast<uint8_t>(ch)));
    return text.find("UTF-8") != std::string::npos || text.find("UTF8") != std::string::npos;
}

// Control bytes that the terminal acts on stay bytes; the other control bytes were
// glyphs on the DOS screen.
static bool shown_as_glyph(uint8_t c) {
    if (c >= 0x80 || c == 0x7F) return true;
    if (c == 0 || (c >= 0x07 && c <= 0x0D) || c == 0x1B) return false;
    return c < 0x20;
}

uint32_t write_terminal(int fd, const void* data, uint32_t count, int& error_number) {
    error_number = 0;
    if (::isatty(fd) != 1 || !locale_is_utf8()) return write_all(fd, data, count, error_number);
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    text.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (shown_as_glyph(bytes[i])) {
            names::append_utf8(text, names::cp437_to_unicode(bytes[i]));
        } else {
            text += static_cast<char>(bytes[i]);
        }
    }
    const uint32_t done = write_all(fd, text.data(), static_cast<uint32_t>(text.size()), error_number);
    return done == text.size() ? count : 0;
}

}  // namespace host

namespace {

struct TerminalMode {
    bool saved = false;
    struct termios original {};
} terminal;

void restore_terminal() {
    if (terminal.saved) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &terminal.original);
        terminal.saved = false;
    }
}

// Raw mode without echo and without signal keys (Ctrl-C arrives as a byte, as DOS
// reads it); TCSAFLUSH drops the type-ahead in the same step.
bool enter_raw_mode() {
    struct termios mode;
    if (::tcgetattr(STDIN_FILENO, &mode) != 0) return false;
    if (!terminal.saved) {
        terminal.original = mode;
        terminal.saved = true;
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(restore_terminal);
        }
    }
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode) == 0;
}

// One byte of input; false at end of input. A break arriving meanwhile is run.
bool next_byte(uint8_t& byte) {
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) {
            const bool was_raw = terminal.saved;
            restore_terminal();
            check_break();
            if (was_raw) enter_raw_mode();
            continue;
        }
        return false;
    }
}

// End of input at a prompt: a Ctrl-Break; when the handler lets the program go on,
// the key read is Ctrl-C. A program that keeps asking after that would never end,
// so after a few such breaks the layer ends it as an unhandled break does.
constexpr int kBreaksAtEndOfInput = 2;
int ends_of_input = 0;

uint8_t end_of_input() {
    restore_terminal();
    if (++ends_of_input > kBreaksAtEndOfInput) {
        write_file(STDOUT, "^C\r\n", 4);
        terminate(1);
    }
    raise_break();
    check_break();
    return 0x03;
}

// Line-end state for input that is not a terminal: a CR LF pair is one line end.
bool after_carriage_return = false;

}  // namespace

bool text_is_utf8() { return host::locale_is_utf8(); }

Result<uint32_t> write_text(Handle handle, const void* bytes, uint32_t count) {
    const host::OpenFile* file = host::lookup(handle);
    if (file == nullptr || file->kind == host::Kind::Console || file->terminal || !host::locale_is_utf8()) {
        return write_file(handle, bytes, count);
    }
    const auto* dos_bytes = static_cast<const uint8_t*>(bytes);
    std::string text;
    text.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (dos_bytes[i] >= 0x80) {
            names::append_utf8(text, names::cp437_to_unicode(dos_bytes[i]));
        } else {
            text += static_cast<char>(dos_bytes[i]);
        }
    }
    const Result<uint32_t> written = write_file(handle, text.data(), static_cast<uint32_t>(text.size()));
    if (!written.ok()) return written;
    return {written.value == text.size() ? count : 0, ERROR_NONE};
}

void put_char(char c) {
    check_break();
    write_file(STDOUT, &c, 1);
}

void put_text(const char* text) {
    check_break();
    write_file(STDOUT, text, static_cast<uint32_t>(std::strlen(text)));
}

namespace {

// One key: false at end of input.
bool take_key(uint8_t& byte) {
    check_break();
    if (::isatty(STDIN_FILENO) == 1) enter_raw_mode();
    const bool got = next_byte(byte);
    restore_terminal();
    if (!got) return false;
    after_carriage_return = false;
    if (byte == 0x03) {
        // Ctrl-C read as a key is a break, as for the DOS keyboard functions.
        raise_break();
        check_break();
    }
    return true;
}

// One line: false at end of input, the buffer then holds what came before it.
bool take_line(char* buffer, uint16_t max_length, uint16_t& length) {
    check_break();
    const bool raw = ::isatty(STDIN_FILENO) == 1 && enter_raw_mode();
    length = 0;
    bool got_line = true;
    for (;;) {
        uint8_t byte = 0;
        if (!next_byte(byte)) {
            got_line = false;
            break;
        }
        if (byte == '\n' && after_carriage_return) {
            after_carriage_return = false;
            continue;
        }
        after_carriage_return = byte == '\r';
        if (byte == '\r' || byte == '\n') break;
        if (byte == 0x03) {
            restore_terminal();
            raise_break();
            check_break();
            if (raw) enter_raw_mode();
            continue;
        }
        if (byte == 0x08 || byte == 0x7F) {
            if (length > 0) {
                --length;
                write_file(STDOUT, "\b \b", 3);
            }
            continue;
        }
        if (length < max_length) {
            buffer[length++] = static_cast<char>(byte);
            write_file(STDOUT, &byte, 1);
        } else {
            write_file(STDOUT, "\a", 1);  // the buffer is full: DOS beeps
        }
    }
    restore_terminal();
    buffer[length] = '\0';
    return got_line;
}

}  // namespace

uint8_t read_key() {
    uint8_t byte = 0;
    if (!take_key(byte)) return end_of_input();
    return byte;
}

bool read_key_before_end(uint8_t& key) { return take_key(key); }

uint16_t read_line(char* buffer, uint16_t max_length) {
    uint16_t length = 0;
    if (!take_line(buffer, max_length, length)) {
        end_of_input();
        buffer[length] = '\0';
    }
    write_file(STDOUT, "\r", 1);
    return length;
}

bool read_line_before_end(char* buffer, uint16_t max_length, uint16_t& length) {
    // A last line without its line end is still a line.
    if (!take_line(buffer, max_length, length) && length == 0) {
        buffer[0] = '\0';
        length = 0;
        return false;
    }
    write_file(STDOUT, "\r", 1);
    return true;
}

}  // namespace dos
