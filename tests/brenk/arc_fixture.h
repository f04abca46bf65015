// Shared pieces of the archive tests: ARC archives built byte by byte (damaged
// and odd ones included), a reader that takes archives apart independently of
// the program, and running the program in a sandbox.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "tests/support/checksums.h"
#include "tests/support/text.h"

namespace brenk_test {

// The stamp the tests give their entries and files: 1991-05-17 13:45:30.
inline constexpr uint16_t TEST_DATE = (11 << 9) | (5 << 5) | 17;
inline constexpr uint16_t TEST_TIME = (13 << 11) | (45 << 5) | 15;

using test_support::crc16_of;
using test_support::crlf;

struct Entry {
    std::string name;
    std::string data;
    uint8_t method = 2;
    uint16_t date = TEST_DATE;
    uint16_t time = TEST_TIME;
    std::optional<uint16_t> crc;      // default: CRC-16 of data
    std::optional<uint32_t> length;   // default: data size
    std::optional<uint32_t> size;     // default: data size
    std::string name_tail;            // bytes after the name's zero (default zeros)
};

// A stored entry with the test stamp.
Entry stored(const std::string& name, const std::string& data);

// Header (25 bytes for method 1, else 29) and data.
std::string arc_entry(const Entry& entry);
// Entries followed by the end marker.
std::string arc_archive(const std::vector<Entry>& entries);
// Appends a comment area to an archive that ends at its end marker. An empty
// comment list writes no file comments; archive_comment empty writes none.
std::string with_comments(const std::string& archive, const std::vector<std::string>& comments,
                          const std::string& archive_comment = "");

// An archive taken apart: entries with their headers as written, then the
// comment area. `error` tells where the walk could not go on.
struct ParsedEntry {
    uint8_t method = 0;
    std::string name_field;  // all 13 bytes
    std::string name;        // up to the zero
    uint32_t size = 0;
    uint16_t date = 0, time = 0, crc = 0;
    uint32_t length = 0;
    size_t header_size = 0;
    std::string data;
};
struct Parsed {
    std::vector<ParsedEntry> entries;
    bool has_area = false;
    bool has_file_comments = false;
    std::string archive_comment;      // empty when none
    std::vector<std::string> comments;
    std::string error;                // empty when the archive is sound
};
Parsed parse_arc(const std::string& bytes);
// Names of the entries in order.
std::vector<std::string> names_of(const Parsed& parsed);

// A 32-character space-padded comment.
std::string pad32(const std::string& text);

harness::RunResult run_brenk(const harness::Sandbox& box, const std::vector<std::string>& args,
                             const harness::RunOptions& options = {});
// The output after the banner line.
std::string after_banner(const std::string& output);
// Writes a file with the test stamp.
void put_file(harness::Sandbox& box, const std::string& name, const std::string& bytes,
              uint16_t date = TEST_DATE, uint16_t time = TEST_TIME);
// Modification time in seconds, to see whether a file was rewritten.
int64_t mtime_of(const harness::Sandbox& box, const std::string& name);

}  // namespace brenk_test
