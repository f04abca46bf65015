// Helpers shared by the program's tests.
#include "tests/brenk/brenk_cli.h"

#include "tests/support/filler.h"

namespace brenk_test {

// Gives the tests one way to run the program, to build the console text they expect and to look
// inside the archives it writes. The text helpers return exact bytes, line ends and backspaces
// included. put_file prepares input with a fixed time stamp, and read_entries takes an archive
// apart so that entry_names and the tests can compare entries.
const std::string BANNER = crlf("BRENK 1.0  ARC archiver.  Type BRENK alone for help.\n");

harness::RunResult run_brenk(const harness::Sandbox& box, const std::vector<std::string>& args,
                             const harness::RunOptions& options) {
    return box.run(BRENK_EXE, args, options);
}

std::string fatal_text(const std::string& message) { return "\r\nBRENK: " + message + "\r\n"; }

std::string mode_line(const std::string& mode, const std::string& archive) {
    return mode + " Archive: " + archive + "\r\n";
}

std::string stored_line(const std::string& verb, const std::string& name, bool empty) {
    // Pads the name to 13 columns, so "A.TXT" gets 8 spaces. The size test keeps the unsigned
    // subtraction from wrapping on longer names.
    std::string line = verb + name + std::string(name.size() < 13 ? 13 - name.size() : 0, ' ');
    line += empty ? std::string(11, ' ') : std::string(" crunching ");
    // Both texts above are 11 characters long. Ten backspaces return to just after the first
    // space, where "storing" and its three spaces cover "crunching ".
    line += std::string(10, '\b') + "storing   ( 0%), done.\r\n";
    return line;
}

void put_file(harness::Sandbox& box, const std::string& name, const std::string& bytes) {
    box.write_file(name, bytes);
    // Stamped after the write, which would otherwise leave the current time on the file.
    box.set_dos_time(name, TEST_DATE, TEST_TIME);
}

std::string text_bytes(size_t count, uint32_t seed) {
    static const char* const words[] = {"archive ", "the ", "file ", "of ", "comment ", "entry ",
                                        "list ", "and ", "name\r\n", "size ", "date ", "in "};
    return test_support::words_text(words, count, seed);
}

std::string noise_bytes(size_t count, uint32_t seed) { return test_support::noise_from(count, seed); }

std::vector<Entry> read_entries(const std::string& archive) {
    auto u16 = [&](size_t at) {
        // Low byte first. The casts keep bytes from 0x80 up from being sign-extended.
        return static_cast<uint32_t>(static_cast<uint8_t>(archive[at]) | static_cast<uint8_t>(archive[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    std::vector<Entry> entries;
    size_t at = 0;
    // A zero after the 0x1A mark ends the archive. A header is 29 bytes: mark, method, 13 for the
    // name, then the numbers.
    while (at + 2 <= archive.size() && archive[at] == 0x1A && archive[at + 1] != 0) {
        if (at + 29 > archive.size()) break;
        Entry e;
        e.method = static_cast<uint8_t>(archive[at + 1]);
        e.name = std::string(archive.c_str() + at + 2);
        // A name field without a terminator would run on into the size bytes, so it is cut to 12
        // characters.
        if (e.name.size() > 12) e.name.resize(12);
        e.size = u32(at + 15);
        e.stamp = u16(at + 19) << 16 | u16(at + 21);
        e.crc = static_cast<uint16_t>(u16(at + 23));
        e.length = u32(at + 25);
        at += 29;
        // An entry whose data is cut short is left out; those before it are still returned.
        if (at + e.size > archive.size()) break;
        e.data = archive.substr(at, e.size);
        at += e.size;
        entries.push_back(e);
    }
    return entries;
}

std::vector<std::string> entry_names(const std::string& archive) {
    std::vector<std::string> names;
    for (const Entry& e : read_entries(archive)) names.push_back(e.name);
    return names;
}

}  // namespace brenk_test
