// Runs compress_file over one file in memory and reads the entry back with
// the independent reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/support/arc_reader.h"
#include "brenk/coders/coders.h"
#include "memory_host.h"

namespace coders_test {

struct Compressed {
    brenk::EntryResult result;
    arc_test::Entry entry;  // as the reader found it in the archive
    std::string console;
};

// Compresses data as one entry; the entry must expand to data again.
inline Compressed compress(MemoryHost& host, brenk::CoderWorkAreas& run, const std::string& data,
                           const brenk::FileOptions& options = {}) {
    host.archive.clear();
    host.open(data);
    Compressed c;
    c.result = brenk::compress_file(host, options, run);
    c.console = host.console;
    std::vector<arc_test::Entry> entries;
    std::string error;
    EXPECT_TRUE(arc_test::read_archive(host.archive + arc_test::END_MARKER, entries, error)) << error;
    EXPECT_EQ(entries.size(), 1u);
    if (entries.size() != 1) return c;
    c.entry = entries[0];
    std::string out;
    EXPECT_TRUE(arc_test::expand(c.entry, options.password, out, error))
        << error << " (method " << int(c.entry.method) << ", " << data.size() << " bytes)";
    EXPECT_TRUE(out == data) << "method " << int(c.entry.method) << ", " << data.size() << " bytes";
    EXPECT_EQ(c.entry.method, c.result.method);
    EXPECT_EQ(c.entry.size, c.result.size);
    return c;
}

inline Compressed compress(const std::string& data, const brenk::FileOptions& options = {}) {
    MemoryHost host;
    brenk::CoderWorkAreas run(63488);
    return compress(host, run, data, options);
}

// Sample data.
inline std::string random_bytes(std::size_t n, std::uint32_t seed, unsigned alphabet = 256) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() % alphabet);
    return s;
}

inline std::string english(std::size_t n, std::uint32_t seed = 1) {
    static const char* const words[] = {"the ", "archive ", "of ", "files ", "and ", "a ", "packing ",
                                        "method ", "is ", "chosen ", "for ", "each ", "one\r\n", "smallest ",
                                        "size ", "wins ", "when ", "it ", "ties ", "stored "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) s += words[rng() % 20];
    s.resize(n);
    return s;
}

// Letters from a 64-character alphabet at random: text that LZW barely
// shrinks but a Huffman code does.
inline std::string random_letters(std::size_t n, std::uint32_t seed) {
    std::string s = random_bytes(n, seed, 64);
    for (char& c : s) c = static_cast<char>('A' + c);
    return s;
}

// Runs of random bytes and random lengths: packing shrinks them, LZW over
// the packed triples does not.
inline std::string random_runs(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        const char b = static_cast<char>(rng() % 255);
        s.append(6 + rng() % 200, b == '\x90' ? 'x' : b);
    }
    s.resize(n);
    return s;
}

}  // namespace coders_test
