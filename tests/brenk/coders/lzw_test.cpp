// The LZW coder: the layout of the codes (width byte, groups, width changes,
// clear codes and their padding), the clear decisions, and switch_ratio
// carrying from one file to the next. The codes are read back by the
// independent reader, which follows the group layout and traces each code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/arc_reader.h"
#include "tests/support/checksums.h"
#include "brenk/coders/lzw.h"
#include "coders_support.h"

namespace {

using brenk::LzwMode;

struct Coded {
    std::string bytes;
    std::uint32_t size = 0;
    std::vector<arc_test::TracedCode> trace;
};

// Codes input as one file (input must be a valid packed stream in crunch
// mode, since the reader unpacks crunched data), then reads it back.
Coded lzw(LzwMode mode, bool is_text, const std::string& input, std::uint32_t& switch_ratio,
          std::size_t chunk = 1536, bool near_end = false, brenk::CoderWorkAreas::RatioUse* use = nullptr) {
    coders_test::MemoryHost host;
    if (near_end) {
        // The host's input buffer has seen a short read.
        host.open("x");
        std::uint8_t one;
        host.read_block(&one, 1);
    }
    std::vector<std::uint8_t> buffer(5000);
    brenk::TempOutput temp(buffer.data(), buffer.size());
    temp.start(host);
    static brenk::LzwCoder coder;  // large; one for the whole test program
    const auto* in = reinterpret_cast<const std::uint8_t*>(input.data());
    brenk::CoderWorkAreas::RatioUse unused;
    coder.start(mode, is_text, in[0], temp, host, switch_ratio, use != nullptr ? *use : unused);
    for (std::size_t at = 1; at < input.size(); at += chunk) {
        coder.compress(in + at, std::min(chunk, input.size() - at));
    }
    Coded c;
    c.size = coder.finish();
    brenk::Garbler none;
    std::uint8_t scratch[3000];
    temp.copy_to_output(none, scratch, sizeof scratch);
    c.bytes = host.archive;
    EXPECT_EQ(c.bytes.size(), c.size);
    std::string out, error;
    EXPECT_TRUE(arc_test::expand_data(mode == LzwMode::crunch ? 8 : 9, c.bytes, out, error, &c.trace)) << error;
    EXPECT_TRUE(out == input);
    return c;
}

Coded lzw(LzwMode mode, bool is_text, const std::string& input) {
    std::uint32_t switch_ratio = 0;
    return lzw(mode, is_text, input, switch_ratio);
}

// Bytes in which no pair repeats, so every byte after the first makes a new
// string and writes one code. Avoids the run marker and equal neighbours.
std::string all_new_pairs(std::size_t n) {
    std::vector<std::vector<bool>> used(256, std::vector<bool>(256, false));
    std::string s(1, 'A');
    std::uint8_t x = 'A';
    while (s.size() < n) {
        unsigned y = 1;
        while (y < 256 && (y == 0x90 || y == x || used[x][y])) ++y;
        if (y == 256) break;
        used[x][y] = true;
        s += static_cast<char>(y);
        x = static_cast<std::uint8_t>(y);
    }
    return s;
}

std::size_t first_clear(const Coded& c) {
    for (std::size_t i = 0; i < c.trace.size(); ++i) {
        if (c.trace[i].code == 256) return i;
    }
    return c.trace.size();
}

TEST(Lzw, FirstBytes) {
    // Crunched data opens with its width byte; squashed data with the first code.
    EXPECT_EQ(lzw(LzwMode::crunch, true, "A").bytes, std::string("\x0C\x41\x00", 3));
    EXPECT_EQ(lzw(LzwMode::squash, true, "A").bytes, std::string("\x41\x00", 2));
    EXPECT_EQ(lzw(LzwMode::squash, true, "AB").bytes, std::string("\x41\x84\x00", 3));
}

TEST(Lzw, FirstWidthChangeAfterTheCodeThatGavePair512) {
    for (LzwMode mode : {LzwMode::crunch, LzwMode::squash}) {
        const Coded c = lzw(mode, true, all_new_pairs(600));
        ASSERT_EQ(c.trace.size(), 600u);
        // Code 256 of the stream (index 255) entered the pair 512 and is still
        // 9 bits wide; 256 codes of 9 bits fill 32 whole groups.
        EXPECT_EQ(c.trace[255].width, 9);
        EXPECT_EQ(c.trace[256].width, 10);
        EXPECT_EQ(c.trace[256].byte_offset, 32u * 9);
        EXPECT_EQ(first_clear(c), c.trace.size());
    }
}

TEST(Lzw, ClearAtAWidthChangeIsPaddedAndFollowedByNineBits) {
    // Random bytes compress worse with every width: at 11 bits the ratio is
    // below the one at 10 bits and below 624, so a non-text file clears.
    const std::string input = coders_test::random_bytes(40000, 7);
    const Coded c = lzw(LzwMode::squash, false, input);
    const std::size_t k = first_clear(c);
    ASSERT_LT(k + 1, c.trace.size());
    EXPECT_EQ(c.trace[k].width, 11);
    EXPECT_EQ(c.trace[k - 1].width, 10);
    // The clear code is alone in its group of 11 bytes.
    EXPECT_NE(c.trace[k].byte_offset, c.trace[k - 1].byte_offset);
    EXPECT_EQ(c.trace[k + 1].width, 9);
    EXPECT_EQ(c.trace[k + 1].byte_offset, c.trace[k].byte_offset + 11);

    // The same data as text never clears at a width change.
    const Coded text = lzw(LzwMode::squash, true, input);
    const std::size_t t = first_clear(text);
    ASSERT_LT(t, text.trace.size());
    EXPECT_EQ(text.trace[t].width, 13);
}

TEST(Lzw, FullTableCheckClears28CodesAfterTheTableFills) {
    // Text is not cleared at width changes; random text compresses below the
    // ratio 688, so the first full-table check clears: after the codes that
    // entered 257..cap-1 and 28 more.
    const std::string input = coders_test::random_bytes(200000, 11, 64);
    std::string packed;
    for (char c : input) packed += static_cast<char>('A' + c);
    struct Mode {
        LzwMode mode;
        std::size_t cap;
        int width;
    };
    for (const Mode m : {Mode{LzwMode::crunch, 4096, 12}, Mode{LzwMode::squash, 8192, 13}}) {
        const Coded c = lzw(m.mode, true, packed);
        const std::size_t k = first_clear(c);
        EXPECT_EQ(k, m.cap - 257 + 28);
        ASSERT_LT(k + 1, c.trace.size());
        EXPECT_EQ(c.trace[k].width, m.width);
        EXPECT_EQ(c.trace[k + 1].width, 9);
        EXPECT_EQ(c.trace[k + 1].byte_offset, c.trace[k].byte_offset + m.width);
    }
}

TEST(Lzw, MaximumWidthWithoutFurtherChange) {
    // Text that compresses well keeps its full dictionary: codes stay at the
    // maximum width and never pass the last code.
    const std::string text = coders_test::english(400000);
    struct Mode {
        LzwMode mode;
        std::uint16_t last_code;
        int width;
    };
    for (const Mode m : {Mode{LzwMode::crunch, 4095, 12}, Mode{LzwMode::squash, 8191, 13}}) {
        const Coded c = lzw(m.mode, true, text);
        std::uint16_t largest = 0;
        int widest = 0;
        std::size_t at_max = 0;
        for (const auto& t : c.trace) {
            largest = std::max(largest, t.code);
            widest = std::max<int>(widest, t.width);
            at_max += t.width == m.width;
        }
        EXPECT_EQ(widest, m.width);
        EXPECT_LE(largest, m.last_code);
        EXPECT_GT(at_max, 5000u);
    }
}

TEST(Lzw, SwitchRatioCarriesIntoTheNextFile) {
    // A text file never sets switch_ratio, but its full-table check compares
    // against the value the last non-text file left behind.
    // One byte over and over: the width change to 10 bits sees a huge ratio.
    const std::string binary(40000, '\xFF');
    const std::string text = coders_test::english(100000, 3);

    std::uint32_t switch_ratio = 0;
    lzw(LzwMode::squash, false, binary, switch_ratio);
    const std::uint32_t after_binary = switch_ratio;
    EXPECT_GT(after_binary, 20000u);
    const Coded carried = lzw(LzwMode::crunch, true, text, switch_ratio);
    EXPECT_EQ(switch_ratio, after_binary);

    std::uint32_t fresh_ratio = 0;
    const Coded fresh = lzw(LzwMode::crunch, true, text, fresh_ratio);
    EXPECT_EQ(fresh_ratio, 0u);
    EXPECT_EQ(first_clear(carried), 4096u - 257 + 28);
    EXPECT_GT(first_clear(fresh), 4096u - 257 + 28);
}

// A file coded ahead on a guessed switch_ratio is valid for exactly the
// incoming values its interval names: a text file gives the same codes at both
// ends of the interval and other codes just outside it; a non-text file sets
// the value before it reads it and gives the same codes whatever came in.
TEST(Lzw, TheRecordedIntervalIsWhereTheCodesStayTheSame) {
    const std::string text = coders_test::english(100000, 3);
    const std::string binary(40000, '\xFF');
    struct Case {
        bool is_text;
        const std::string* input;
        std::uint32_t guess;
    } cases[] = {{true, &text, 0}, {true, &text, 30000}, {true, &text, 800}, {false, &binary, 0}, {false, &binary, 5000}};
    for (const Case& c : cases) {
        brenk::CoderWorkAreas::RatioUse use;
        std::uint32_t ratio = c.guess;
        const Coded guessed = lzw(LzwMode::crunch, c.is_text, *c.input, ratio, 1536, false, &use);
        EXPECT_EQ(use.set, !c.is_text) << c.guess;
        EXPECT_TRUE(use.holds_for(c.guess));
        const auto codes_with = [&](std::uint32_t incoming) {
            std::uint32_t r = incoming;
            return lzw(LzwMode::crunch, c.is_text, *c.input, r).bytes;
        };
        if (use.set) {
            EXPECT_EQ(codes_with(c.guess ^ 0x7FFF), guessed.bytes) << c.guess;
            continue;
        }
        EXPECT_EQ(codes_with(use.low), guessed.bytes) << c.guess;
        EXPECT_EQ(codes_with(use.high), guessed.bytes) << c.guess;
        if (use.low > 0) {
            EXPECT_NE(codes_with(use.low - 1), guessed.bytes) << c.guess;
        }
        if (use.high < 0xFFFFFFFFu) {
            EXPECT_NE(codes_with(use.high + 1), guessed.bytes) << c.guess;
        }
    }
}

TEST(Lzw, NoClearAtTheChangeToTenBitsWhateverTheCarriedRatio) {
    // Two non-text files crunched in one run. The first repeats a short
    // pattern and changes to 10 bits at a huge ratio, which it leaves as
    // switch_ratio. The second is random bytes (a valid packed stream: no run
    // marker): at its change to 10 bits its ratio is below the carried one and
    // below every width floor, yet only the changes to 11 bits and more may
    // clear. The stream is pinned by its length and CRC.
    std::string pattern;
    while (pattern.size() < 40000) pattern += "\x01\x02\x03\x04";
    std::string random = coders_test::random_bytes(30000, 21);
    std::replace(random.begin(), random.end(), '\x90', '\x91');

    std::uint32_t switch_ratio = 0;
    lzw(LzwMode::crunch, false, pattern, switch_ratio);
    EXPECT_GT(switch_ratio, 10000u);
    const Coded c = lzw(LzwMode::crunch, false, random, switch_ratio);
    const std::size_t k = first_clear(c);
    ASSERT_LT(k, c.trace.size());
    EXPECT_EQ(c.trace[k].width, 11);
    EXPECT_EQ(c.size, 37689u);
    EXPECT_EQ(test_support::crc16_of(c.bytes), 0x0AABu);
}

TEST(Lzw, NearTheEndAFullTableIsNotClearedForASmallDip) {
    // Good text, then text with a few odd words: the input per check interval
    // falls below half the ratio, which clears the table unless the input is
    // near its end.
    std::mt19937 rng(7);
    std::string input = coders_test::english(300000);
    for (char c : coders_test::english(300000, 7)) {
        input += c;
        if (c == ' ' && rng() % 1000 < 20) {
            for (int k = 0; k < 4; ++k) input += static_cast<char>('a' + rng() % 26);
            input += ' ';
        }
    }
    std::uint32_t r1 = 0, r2 = 0;
    const Coded far = lzw(LzwMode::squash, true, input, r1);
    const Coded near = lzw(LzwMode::squash, true, input, r2, 1536, true);
    EXPECT_LT(first_clear(far), far.trace.size());
    EXPECT_EQ(first_clear(near), near.trace.size());
}

TEST(Lzw, ChunkSizesDoNotChangeTheOutput) {
    const std::string input = coders_test::random_bytes(30000, 4, 20) + coders_test::english(30000);
    std::uint32_t r1 = 0, r2 = 0;
    const Coded whole = lzw(LzwMode::squash, false, input, r1, input.size());
    for (std::size_t chunk : {1u, 7u, 1539u, 5632u}) {
        r2 = 0;
        EXPECT_EQ(lzw(LzwMode::squash, false, input, r2, chunk).bytes, whole.bytes) << chunk;
        EXPECT_EQ(r2, r1);
    }
}

}  // namespace
