// The squeezer: the exact tree and code stream of a small case, rescaling of
// a tree deeper than 16 levels, and the estimate matching what is written.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/arc_reader.h"
#include "brenk/coders/squeezer.h"
#include "coders_support.h"

namespace {

using brenk::SYMBOL_COUNT;

struct Squeezed {
    std::uint32_t estimate = 0;
    std::uint32_t written = 0;
    std::string bytes;
    std::uint32_t longest = 0;
};

// Squeezes a packed stream as one entry would be: counts, estimate, encode.
Squeezed squeeze(const std::string& packed, std::string_view password = "") {
    std::uint32_t counts[SYMBOL_COUNT] = {};
    for (char c : packed) ++counts[static_cast<std::uint8_t>(c)];
    brenk::Squeezer code;
    Squeezed s;
    s.estimate = code.estimate(counts);
    EXPECT_EQ(counts[brenk::END_SYMBOL], 1u);
    for (std::uint32_t sym = 0; sym < SYMBOL_COUNT; ++sym) {
        if (counts[sym] > 0) {
            EXPECT_GT(code.code_length(sym), 0) << sym;
        }
        s.longest = std::max<std::uint32_t>(s.longest, code.code_length(sym));
    }
    coders_test::MemoryHost host;
    brenk::Garbler garbler;
    garbler.start(password);
    // A small piece makes the encoder flush many times.
    std::uint8_t piece[1100];
    brenk::SqueezeEncoder encoder(host, garbler, code, piece, sizeof piece);
    encoder.encode(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size());
    s.written = encoder.finish();
    s.bytes = host.archive;
    return s;
}

TEST(Squeezer, SmallTreeExactly) {
    // Weights a:2, b:1, end:1. b and end merge first; the new node ties with a
    // in weight and goes below it for its depth, so a gets the 1-bit code 0,
    // b the code 01 and the end symbol 11 (read from bit 0).
    const Squeezed s = squeeze("aab");
    const std::string expected{"\x02\x00"          // two inner nodes
                               "\x9E\xFF\x01\x00"  // root: leaf 'a', node record 1
                               "\x9D\xFF\xFF\xFE"  // record 1: leaf 'b', end symbol
                               "\x34",             // 0, 0, 1 0, 1 1, zero padding
                               11};
    EXPECT_EQ(s.bytes, expected);
    EXPECT_EQ(s.estimate, 11u);
    EXPECT_EQ(s.written, 11u);
}

TEST(Squeezer, DeepTreeIsRescaledToSixteenBits) {
    // Fibonacci frequencies make a Huffman tree one level deeper per symbol.
    std::string packed;
    std::uint32_t a = 1, b = 1;
    for (int sym = 0; sym < 26; ++sym) {
        packed.append(a, static_cast<char>('A' + sym));
        const std::uint32_t next = a + b;
        a = b;
        b = next;
    }
    const Squeezed s = squeeze(packed);
    EXPECT_LE(s.longest, 16u);
    EXPECT_GE(s.longest, 12u);
    EXPECT_EQ(s.estimate, s.written);
    std::string out, error;
    ASSERT_TRUE(arc_test::expand_data(4, s.bytes, out, error)) << error;
    EXPECT_EQ(out, packed);
}

TEST(Squeezer, EstimateIsTheWrittenSize) {
    const std::string cases[] = {
        "x",
        coders_test::random_bytes(100, 1, 2),
        coders_test::english(30000),
        coders_test::random_bytes(20000, 2, 64),
        [] {
            // One byte value very common (weights past 65535 are capped).
            std::string s(200000, 'e');
            for (std::size_t i = 0; i < s.size(); i += 3) s[i] = static_cast<char>('a' + i % 7);
            return s;
        }(),
    };
    for (const std::string& packed : cases) {
        const Squeezed s = squeeze(packed);
        EXPECT_EQ(s.estimate, s.written) << packed.size();
        EXPECT_EQ(s.bytes.size(), s.written);
        std::string out, error;
        ASSERT_TRUE(arc_test::expand_data(4, s.bytes, out, error)) << error;
        EXPECT_EQ(out, packed);
    }
}

}  // namespace
