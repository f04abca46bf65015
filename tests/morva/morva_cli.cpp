// Helpers shared by the program's tests.
#include "tests/morva/morva_cli.h"

#include <cstdio>

#include "tests/support/bytes.h"
#include "tests/support/filler.h"

namespace morva_test {

// This is filled during static initialization, so a global initializer in another source file must
// not read it; test bodies run later and can.
const std::string BANNER = crlf("\nMORVA version 0.4 beta [FEB 93]\nData compression archiving utility\n\n");

std::string usage_text() {
    const std::string dashes(74, '-');
    // The pieces hold bare \n and are joined before the single crlf call, so the line ends of the
    // whole screen are converted once.
    return crlf("Usage: MORVA command [options] archive[.MRV] [filelist]\n" + dashes +
                "\ncommand:\t\t\t\t[default= help]\n"
                "   a[dd]     add files to archive\te[xtract] extract files in archive\n"
                "   c[reate]  create new archive\t\tt[est]    test files in archive\n"
                "   del       delete files in archive\tl[ist]    list files in archive\n"
                "   rd        remove directories\t\ti[nfo]\t  archive info\n"
                "   h[elp]    help (this screen)\n"
                "\n"
                "options: - or / prefix\t\t\t[default= -m1 -c300 -d.]\n"
                "  -d<dest path> destination path\t-m[ethod]0   zero compression\n"
                "  -s\t\textract to screen\t-m[ethod]1   default compression\n"
                "\t\t\t\t\t-c1..9999    compression/speed index\n"
                "\t\t\t\t   \t\t     1=fastest, 9999=slowest\n" +
                dashes +
                "\nWarning: This is a test version and archives created by this program may\n"
                "not be supported by future versions of MORVA. But please try it out and\n"
                "send your comments and suggestions to the author at morva@example.org.\n");
}

harness::RunResult run_morva(const harness::Sandbox& box, const std::vector<std::string>& args,
                             const harness::RunOptions& options) {
    return box.run(MORVA_EXE, args, options);
}

void put_file(harness::Sandbox& box, const std::string& name, const std::string& bytes) {
    box.write_file(name, bytes);
    // The stamp comes after the write, because writing would set the modification time again. The
    // archives built by ArchiveBuilder carry the same TEST_DATE and TEST_TIME, which lets tests
    // compare whole archives byte for byte.
    box.set_dos_time(name, TEST_DATE, TEST_TIME);
}

std::string text_bytes(size_t count, uint32_t seed) {
    static const char* const words[] = {"archive ", "directory ", "the ", "file ", "of ", "and ",
                                        "compress ", "record\n", "entry ", "block "};
    return test_support::words_text(words, count, seed);
}

// The multiplication wraps modulo 2^32 and spreads neighbouring seeds far apart: seed 1 becomes
// 2654435768 and seed 2 becomes 1013904233.
std::string noise_bytes(size_t count, uint32_t seed) { return test_support::noise_from(count, seed * 2654435761u + 7); }

using test_support::put16;
using test_support::put32;

// Writes 3 + 2 + 1 + 1 = 7 bytes, the offset at which outline starts its walk.
ArchiveBuilder& ArchiveBuilder::header(uint8_t version) {
    bytes += "QV\x1A";
    put16(bytes, 7);
    bytes += static_cast<char>(version);
    bytes += '\0';
    return *this;
}

ArchiveBuilder& ArchiveBuilder::directory(const std::string& path) {
    put16(bytes, 0xD180);
    // The length counts the whole record: tag 2, length 2, the path and its NUL, so an empty path
    // gives 5.
    put16(bytes, static_cast<uint16_t>(5 + path.size()));
    bytes += path;
    bytes += '\0';
    return *this;
}

// Writes the values as given and checks none of them against the data, so a test can build an
// entry whose sizes or CRC are wrong.
ArchiveBuilder& ArchiveBuilder::raw_entry(const std::string& name, uint8_t type, uint32_t size,
                                          uint32_t packed, uint32_t crc, const std::string& data,
                                          uint16_t attributes) {
    put16(bytes, 0xF123);
    // The fixed fields take 24 bytes and the NUL after the name one more, so "A.BIN" gives 30. The
    // data that follows is not counted; a reader has to add the packed size itself.
    put16(bytes, static_cast<uint16_t>(25 + name.size()));
    bytes += '\0';
    put16(bytes, TEST_TIME);
    put16(bytes, TEST_DATE);
    put16(bytes, attributes);
    bytes += static_cast<char>(type);
    put32(bytes, size);
    put32(bytes, packed);
    put32(bytes, crc);
    bytes += name;
    bytes += '\0';
    bytes += data;
    return *this;
}

ArchiveBuilder& ArchiveBuilder::file(const std::string& name, const std::string& data, uint8_t type,
                                     uint16_t attributes) {
    // One size serves as both original and packed size, since the data goes in unchanged. Another
    // type changes only the type byte and compresses nothing.
    auto size = static_cast<uint32_t>(data.size());
    return raw_entry(name, type, size, size, crc32_of(data), data, attributes);
}

ArchiveBuilder& ArchiveBuilder::subdirectory(const std::string& name) {
    // Attribute bit 0x10 marks a directory, and outline tests the same bit to choose "S:" over
    // "F:".
    return raw_entry(name, 0, 0, 0, 0, "", 0x10);
}

ArchiveBuilder& ArchiveBuilder::end() {
    put16(bytes, 0xF813);
    put16(bytes, 4);
    return *this;
}

std::vector<std::string> outline(const std::string& archive) {
    std::vector<std::string> out;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    auto get16 = [&](size_t at) { return test_support::get16(bytes + at); };
    size_t at = 7;
    // A tag and a length need four bytes; with fewer left the walk ends in "?".
    while (at + 4 <= archive.size()) {
        uint16_t tag = get16(at);
        uint16_t length = get16(at + 2);
        if (tag == 0xF813) {
            out.push_back("E");
            return out;
        }
        // Only the record itself is checked here, not the data behind it. An entry whose data is
        // cut short is therefore still listed, and the "?" follows once the position has passed
        // the end.
        if (at + length > archive.size()) break;
        if (tag == 0xD180) {
            out.push_back("D:" + std::string(archive.c_str() + at + 4));
        } else if (tag == 0xF123) {
            bool dir = (get16(at + 9) & 0x10) != 0;
            out.push_back((dir ? "S:" : "F:") + std::string(archive.c_str() + at + 24));
            uint32_t packed = test_support::get32(bytes + at + 16);
            // The data size is added here and the record length below, because the length field
            // leaves the data out.
            at += packed;
        } else {
            break;
        }
        at += length;
    }
    out.push_back("?");
    return out;
}

std::string list_line(const std::string& base, const std::string& ext, uint32_t size,
                      uint32_t packed, uint8_t type, uint32_t crc, const char* attributes) {
    char line[128];
    // The date and time are fixed text for TEST_DATE and TEST_TIME, so a change of those constants
    // must be repeated here. The casts make the 32-bit values fit %lu and %lX whatever type
    // uint32_t is.
    std::snprintf(line, sizeof line, " %-8s %-3s %8lu %8lu  %s  03-04-21 14:05:38 %02d %08lX\r\n",
                  base.c_str(), ext.c_str(), static_cast<unsigned long>(size),
                  static_cast<unsigned long>(packed), attributes, type, static_cast<unsigned long>(crc));
    return line;
}

}  // namespace morva_test
