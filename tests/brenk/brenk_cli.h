// Shared helpers of the program's tests: running it in a sandbox, the texts
// every run prints, and a reader of the entries of an ARC archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "tests/support/text.h"

namespace brenk_test {

using test_support::crlf;  // line ends as the program writes them

extern const std::string BANNER;  // with its CR LF

harness::RunResult run_brenk(const harness::Sandbox& box, const std::vector<std::string>& args,
                             const harness::RunOptions& options = {});

// "\r\nBRENK: " + message + "\r\n": how every fatal error ends the output.
std::string fatal_text(const std::string& message);
// The mode line of an add-type run.
std::string mode_line(const std::string& mode, const std::string& archive);
// The console line of a small file that ends up stored ("Adding:   " or
// "Updating: "); an empty file has no compression attempt.
std::string stored_line(const std::string& verb, const std::string& name, bool empty = false);

// The DOS stamp the tests give their files: 2021-03-04 14:05:38.
inline constexpr uint16_t TEST_DATE = (41 << 9) | (3 << 5) | 4;
inline constexpr uint16_t TEST_TIME = (14 << 11) | (5 << 5) | 19;
void put_file(harness::Sandbox& box, const std::string& name, const std::string& bytes);

// Deterministic filler: text that compresses well, and bytes that do not.
std::string text_bytes(size_t count, uint32_t seed = 1);
std::string noise_bytes(size_t count, uint32_t seed = 1);

struct Entry {
    uint8_t method = 0;
    std::string name;
    uint32_t size = 0;
    uint32_t stamp = 0;
    uint16_t crc = 0;
    uint32_t length = 0;
    std::string data;
};
// The entries of an archive in order (the walk stops at the end marker or at
// anything it cannot read).
std::vector<Entry> read_entries(const std::string& archive);
std::vector<std::string> entry_names(const std::string& archive);

}  // namespace brenk_test
