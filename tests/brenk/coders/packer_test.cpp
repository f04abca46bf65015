// The run-length packer: exact packed bytes, runs across chunk and block
// limits, the chunk size limit and the symbol counts.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/arc_reader.h"
#include "brenk/coders/packer.h"
#include "coders_support.h"

namespace {

using brenk::Packer;

// Packs input as one file, fed in blocks of block_size, and returns the whole
// stream with the closing bytes.
std::string pack(Packer& p, const std::string& input, std::size_t block_size = 4096,
                 std::size_t* largest_chunk = nullptr) {
    p.reset();
    p.clear_counts();
    std::string out;
    std::uint8_t chunk[brenk::CHUNK_ROOM];
    const auto* in = reinterpret_cast<const std::uint8_t*>(input.data());
    for (std::size_t at = 0; at < input.size(); at += block_size) {
        std::size_t left = std::min(block_size, input.size() - at);
        const std::uint8_t* block = in + at;
        while (left > 0) {
            std::size_t taken = 0;
            const std::size_t n = p.pack(block, left, chunk, &taken);
            EXPECT_LE(n, brenk::CHUNK_ROOM);
            // A chunk ends early only because the block is used up.
            if (taken < left) {
                EXPECT_GE(n, brenk::CHUNK_LIMIT);
            }
            if (largest_chunk) *largest_chunk = std::max(*largest_chunk, n);
            out.append(reinterpret_cast<const char*>(chunk), n);
            block += taken;
            left -= taken;
        }
    }
    std::uint8_t tail[2];
    out.append(reinterpret_cast<const char*>(tail), p.close(tail));
    return out;
}

std::string rep(char c, std::size_t n) { return std::string(n, c); }

TEST(Packer, ExactStreams) {
    struct Case {
        const char* what;
        std::string input;
        std::string packed;
    };
    const std::string M = "\x90";
    const Case cases[] = {
        {"empty", "", ""},
        {"one byte", "A", "A"},
        {"one marker byte", M, M + '\0'},
        {"two markers never make a run", M + M, M + '\0' + M + '\0'},
        {"a run of markers", rep('\x90', 3) + "x", M + '\0' + M + '\0' + M + '\0' + "x"},
        {"pair at the end", "xAA", "xAA"},
        {"three at the end are coded", "xAAA", "xA" + M + '\3'},
        {"four at the end are coded", "xAAAA", "xA" + M + '\4'},
        {"four in mid-file stay literal", "AAAAx", "AAAAx"},
        {"five in mid-file stay literal", "AAAAAx", "AAAAAx"},
        {"six in mid-file are coded", "AAAAAAx", "A" + M + '\6' + "x"},
        {"300 equal bytes", rep('b', 300), "b" + M + "\xFF" + "b" + M + "\x2D"},
        {"255 then one more", rep('b', 256) + "x", "b" + M + "\xFF" + "bx"},
        {"a marker ends a run", rep('c', 8) + M + "c", "c" + M + '\x08' + M + '\0' + "c"},
        {"a marker between equal bytes", "c" + M + "cc", "c" + M + '\0' + "cc"},
        {"a pair broken by another byte", "AAB", "AAB"},
        {"a pair broken by a marker", "AA" + M, "AA" + M + '\0'},
        {"zero bytes run like any other", std::string(10, '\0'), std::string("\0", 1) + M + '\x0A'},
    };
    Packer p;
    for (const Case& c : cases) {
        EXPECT_EQ(pack(p, c.input), c.packed) << c.what;
        std::string back, error;
        EXPECT_TRUE(arc_test::unpack_runs(c.packed, back, error)) << c.what << ": " << error;
        EXPECT_EQ(back, c.input) << c.what;
    }
}

TEST(Packer, RunsSpanBlockAndChunkLimits) {
    // Runs of every length up to 300 around every kind of limit: the stream
    // must not depend on where the input is cut.
    std::string input;
    for (int n = 1; n <= 300; n += (n < 12 ? 1 : 7)) {
        input += rep(static_cast<char>('A' + n % 26), n);
        if (n % 5 == 0) input += "\x90";
    }
    input += coders_test::random_bytes(9000, 3, 4);
    Packer p;
    std::size_t largest = 0;
    const std::string whole = pack(p, input, input.size(), &largest);
    EXPECT_LE(largest, brenk::CHUNK_ROOM);
    for (std::size_t block : {1u, 2u, 3u, 5u, 255u, 256u, 1536u, 4096u, 5632u}) {
        EXPECT_EQ(pack(p, input, block), whole) << "blocks of " << block;
    }
    std::string back, error;
    ASSERT_TRUE(arc_test::unpack_runs(whole, back, error)) << error;
    EXPECT_EQ(back, input);
}

TEST(Packer, ChunksOverrunTheLimitByAtMostThree) {
    // A five-byte run whose first byte is the 1535th output byte writes its
    // other four at once when it ends.
    std::string input;
    while (input.size() < 1534) input += "abc";
    input.resize(1534);
    input += "ZZZZZy";
    Packer p;
    std::size_t largest = 0;
    pack(p, input, input.size(), &largest);
    EXPECT_EQ(largest, brenk::CHUNK_LIMIT + 3);
}

TEST(Packer, CountsEveryByteWritten) {
    const std::string input = rep('z', 700) + "\x90\x90" + coders_test::english(3000) + "qqqq";
    Packer p;
    const std::string packed = pack(p, input, 1000);
    std::uint32_t expected[brenk::SYMBOL_COUNT] = {};
    for (char c : packed) ++expected[static_cast<std::uint8_t>(c)];
    for (std::size_t s = 0; s < brenk::SYMBOL_COUNT; ++s) EXPECT_EQ(p.counts()[s], expected[s]) << s;
}

}  // namespace
