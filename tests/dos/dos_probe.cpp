// A small DOS program that drives single services of the layer from its command
// line, so that tests can watch them from outside the process.
//
//   dos_probe keys N [continue]   read N keys, print each as "key XX"
//   dos_probe line N              read a line of at most N characters
//   dos_probe read N              one read of at most N bytes from standard input
//   dos_probe write FILE N        create FILE and write N bytes in one call
//   dos_probe open FILE MODE      open FILE with the mode (decimal), print the error
//   dos_probe delete FILE         delete FILE, print the error
//   dos_probe replace FROM TO     rename FROM over TO, print the error
//   dos_probe quiet               print "ready", then work without DOS calls, then print "done"
//   dos_probe bytes HEX           write the bytes given in hexadecimal to standard output
//   dos_probe memory              print the largest free block in paragraphs
//
// The break handler prints "break" and returns "continue" when asked to, else "end".
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/console.h"
#include "dos/files.h"
#include "dos/system.h"

namespace {

bool continue_after_break = false;

void say(const std::string& text) {
    dos::put_text(text.c_str());
    dos::put_text("\r\n");
}

bool on_break() {
    say("break");
    return continue_after_break;
}

std::string number(unsigned long value) { return std::to_string(value); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string command = argv[1];
    if (argc > 3 && std::strcmp(argv[argc - 1], "continue") == 0) continue_after_break = true;
    if (command != "nohandler") dos::set_break_handler(on_break);

    if (command == "keys" || command == "nohandler") {
        const int count = argc > 2 ? std::atoi(argv[2]) : 1;
        for (int i = 0; i < count; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "key %02X", dos::read_key());
            say(text);
        }
    } else if (command == "line" && argc > 2) {
        char buffer[256];
        const uint16_t length = dos::read_line(buffer, static_cast<uint16_t>(std::atoi(argv[2])));
        say("\nline " + number(length) + " [" + buffer + "]");
    } else if (command == "read" && argc > 2) {
        char buffer[256];
        const dos::Result<uint32_t> got =
            dos::read_file(dos::STDIN, buffer, static_cast<uint32_t>(std::atoi(argv[2]) & 0xFF));
        say("read " + number(got.value) + " [" + std::string(buffer, got.value) + "]");
    } else if (command == "write" && argc > 3) {
        const dos::Result<dos::Handle> file = dos::create_file(argv[2], 0);
        if (!file.ok()) {
            say("create error " + number(file.error));
            dos::terminate(3);
        }
        const std::string data(static_cast<size_t>(std::atol(argv[3])), 'x');
        const dos::Result<uint32_t> written =
            dos::write_file(file.value, data.data(), static_cast<uint32_t>(data.size()));
        say("written " + number(written.value) + " error " + number(written.error));
        dos::close_file(file.value);
    } else if (command == "open" && argc > 3) {
        const dos::Result<dos::Handle> file = dos::open_file(argv[2], static_cast<uint8_t>(std::atoi(argv[3])));
        say("open error " + number(file.error));
    } else if (command == "delete" && argc > 2) {
        say("delete error " + number(dos::delete_file(argv[2])));
    } else if (command == "replace" && argc > 3) {
        say("replace error " + number(dos::replace_file(argv[2], argv[3])));
    } else if (command == "quiet") {
        say("ready");
        // No DOS call for a while: a break now must wait for the next one.
        const struct timespec pause = {0, 300 * 1000 * 1000};
        struct timespec left = pause;
        while (nanosleep(&left, &left) != 0) {
        }
        say("done");
    } else if (command == "bytes" && argc > 2) {
        const std::string hex = argv[2];
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            bytes += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
        }
        dos::write_file(dos::STDOUT, bytes.data(), static_cast<uint32_t>(bytes.size()));
    } else if (command == "memory") {
        say(number(dos::largest_free_paragraphs()));
    } else {
        return 2;
    }
    dos::terminate(0);
}
