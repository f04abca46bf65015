// Shared helpers of the program's tests: running it in a sandbox, the texts every
// run prints, and a builder of archives byte by byte for damaged and odd cases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "tests/support/checksums.h"
#include "tests/support/text.h"

namespace morva_test {

using test_support::crlf;  // line ends as the program writes them

extern const std::string BANNER;     // with its CR LF line ends
std::string usage_text();            // the help screen, CR LF line ends

harness::RunResult run_morva(const harness::Sandbox& box, const std::vector<std::string>& args,
                             const harness::RunOptions& options = {});

// The DOS stamp the tests give their files: 2021-03-04 14:05:38.
inline constexpr uint16_t TEST_DATE = (41 << 9) | (3 << 5) | 4;
inline constexpr uint16_t TEST_TIME = (14 << 11) | (5 << 5) | 19;

// Writes a file with the test stamp.
void put_file(harness::Sandbox& box, const std::string& name, const std::string& bytes);

using test_support::crc32_of;
// Deterministic filler: text that compresses well, and bytes that do not.
std::string text_bytes(size_t count, uint32_t seed = 1);
std::string noise_bytes(size_t count, uint32_t seed = 1);

// Builds archives record by record.
struct ArchiveBuilder {
    std::string bytes;
    ArchiveBuilder& header(uint8_t version = 0x04);
    ArchiveBuilder& directory(const std::string& path);
    // A stored file entry with its data (size, packed size and CRC from the data
    // unless given).
    ArchiveBuilder& file(const std::string& name, const std::string& data, uint8_t type = 0,
                         uint16_t attributes = 0x20);
    ArchiveBuilder& subdirectory(const std::string& name);
    ArchiveBuilder& raw_entry(const std::string& name, uint8_t type, uint32_t size, uint32_t packed,
                              uint32_t crc, const std::string& data, uint16_t attributes = 0x20);
    ArchiveBuilder& end();
};

// The records of an archive in short form: "D:path" for a directory record,
// "S:name" for a subdirectory entry, "F:name" for a file entry (its data skipped),
// "E" for the end record; "?" where the walk cannot go on.
std::vector<std::string> outline(const std::string& archive);

// The listing line of a stored entry made by ArchiveBuilder::file with the test stamp.
std::string list_line(const std::string& base, const std::string& ext, uint32_t size,
                      uint32_t packed, uint8_t type, uint32_t crc, const char* attributes = "-a---");

}  // namespace morva_test
