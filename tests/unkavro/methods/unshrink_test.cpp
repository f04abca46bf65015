// Unshrink over hand-built code sequences whose output follows from the rules.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bit_writer.h"
#include "run_method.h"
#include "shrink_encoder.h"
#include "sample_data.h"

namespace {

using methods_test::bytes_of;
using methods_test::Member;
using methods_test::run_method;

// Each code at its width, least significant bit first.
std::vector<uint8_t> codes(const std::vector<std::pair<uint32_t, uint32_t>>& list) {
    zipfix::BitWriter w;
    for (const auto& [code, width] : list) w.put(code, width);
    return w.take();
}

// Room for all the output the codes make: these cases are about the codes.
constexpr uint32_t ANY_SIZE = 0xFFFFFFFF;

std::string unshrink_text(const std::vector<uint8_t>& data) {
    const auto out = run_method(Member{1, 0, data, ANY_SIZE}).output;
    return std::string(out.begin(), out.end());
}

struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> codes;
    const char* expected;
};

TEST(Unshrink, HandBuiltSequences) {
    const Case cases[] = {
        {"first code is a character", {{65, 9}}, "A"},
        {"new code from two characters", {{'A', 9}, {'B', 9}, {257, 9}}, "ABAB"},
        // 257 = "AB" is defined when B arrives; 258 is sent while being defined:
        // the string of the old code (257) plus its own first character.
        {"code sent while being defined", {{'A', 9}, {'B', 9}, {257, 9}, {259, 9}}, "ABABABA"},
        {"three width steps", {{'A', 9}, {256, 9}, {1, 9}, {256, 10}, {1, 10}, {256, 11}, {1, 11}, {'B', 12}, {257, 12}},
         "ABAB"},
        {"unknown control code ends the data", {{'A', 9}, {256, 9}, {3, 9}, {'B', 9}}, "A"},
        {"trailing bits are ignored", {{'A', 9}, {'B', 9}, {0x1F, 5}}, "AB"},
    };
    for (const Case& c : cases) EXPECT_EQ(unshrink_text(codes(c.codes)), c.expected) << c.what;
}

TEST(Unshrink, PartialClearReusesTheLowestFreedCodes) {
    // A B C 258 D defines 257=AB, 258=BC, 259=CB, 260=BCD. 258 is 260's prefix and
    // stays through the clear; 257, 259 and 260 are freed. New codes then go to
    // 257 first, skip the kept 258, and go on with 259.
    const auto data = codes({{'A', 9}, {'B', 9}, {'C', 9}, {258, 9}, {'D', 9}, {256, 9}, {2, 9},
                             {'E', 9},    // defines 257 = DE
                             {'F', 9},    // defines 259 = EF
                             {257, 9}, {259, 9}, {258, 9}});
    EXPECT_EQ(unshrink_text(data), "ABCBCDEFDEEFBC");
}

TEST(Unshrink, PartialClearKeepsPrefixesAndFillsUpward) {
    // 'A' 'B' 257 'C' writes A B AB C and defines 257=AB, 258=BA, 259=ABC.
    // 259 has prefix 257, so after a clear 257 stays and 258, 259 are freed.
    // Next: 'D' defines 258 = "C"+"D" (lowest free), 'E' defines 259 = "DE",
    // then 258 reads "CD", 259 reads "DE" and 257 still reads "AB".
    const auto data = codes({{'A', 9}, {'B', 9}, {257, 9}, {'C', 9}, {256, 9}, {2, 9}, {'D', 9}, {'E', 9},
                             {258, 9}, {259, 9}, {257, 9}});
    EXPECT_EQ(unshrink_text(data), "ABABCDECDDEAB");
}

TEST(Unshrink, CodesRunOutAfter7935Definitions) {
    // 7,937 literal codes: the second to the 7,936th define 257..8191; the next
    // one is written and then finds no code to define, which ends the data.
    std::vector<std::pair<uint32_t, uint32_t>> list;
    for (int32_t i = 0; i < 7940; ++i) list.push_back({static_cast<uint32_t>('a' + i % 26), 9});
    const auto out = run_method(Member{1, 0, codes(list), ANY_SIZE}).output;
    EXPECT_EQ(out.size(), 7937u);
}

TEST(Unshrink, WidthStepAt13BitsEndsTheData) {
    std::vector<std::pair<uint32_t, uint32_t>> list{{'A', 9}};
    for (uint32_t w = 9; w < 13; ++w) {
        list.push_back({256, w});
        list.push_back({1, w});
    }
    list.push_back({'B', 13});
    list.push_back({256, 13});
    list.push_back({1, 13});
    list.push_back({'C', 13});
    EXPECT_EQ(unshrink_text(codes(list)), "AB");
}

TEST(Unshrink, UndefinedCodeWithUndefinedPrefixIsIgnored) {
    // The first code may itself be an undefined code; 300 then has neither its
    // own string nor an old code to build on, so it is skipped.
    EXPECT_EQ(unshrink_text(codes({{300, 9}, {301, 9}, {'Z', 9}})), std::string(1, static_cast<char>(300 & 0xFF)) + "Z");
}

TEST(Unshrink, OutputStopsAtTheUncompressedSize) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> codes;
        uint32_t size;
        const char* expected;
        bool whole;
    };
    const Case cases[] = {
        {"size reached at the last code", {{'A', 9}, {'B', 9}}, 2, "AB", true},
        {"codes go on past the size", {{'A', 9}, {'B', 9}}, 1, "A", false},
        {"a string runs past the size", {{'A', 9}, {'B', 9}, {257, 9}}, 3, "ABA", false},
        {"data end before the size", {{'A', 9}, {'B', 9}}, 3, "AB", false},
        {"a whole byte left after the size", {{'A', 9}, {'B', 9}, {0, 8}}, 2, "AB", false},
        {"no data, size 0", {}, 0, "", true},
        {"data for a size of 0", {{'A', 9}}, 0, "", false},
    };
    for (const Case& c : cases) {
        const auto s = run_method(Member{1, 0, codes(c.codes), c.size});
        EXPECT_EQ(std::string(s.output.begin(), s.output.end()), c.expected) << c.what;
        EXPECT_EQ(s.output_whole(), c.whole) << c.what;
        EXPECT_EQ(s.flushes, 1) << c.what;
    }
    // A long run of output stops at the size, not after what the data hold.
    const auto data = zipfix::sample_text(100000, 3);
    const auto s = run_method(Member{1, 0, zipfix::shrink(data, {}, nullptr), 10});
    EXPECT_EQ(s.output, std::vector<uint8_t>(data.begin(), data.begin() + 10));
    EXPECT_FALSE(s.output_whole());
}

TEST(Unshrink, StaleCodesStayDefinedThroughAClear) {
    // A clear while freed codes are unused: their old prefix links still mark
    // codes as in use. The writer's model of the table follows the same rule.
    const auto data = zipfix::sample_text(60000, 9);
    zipfix::ShrinkOptions o;
    o.clear_interval = 300;
    o.clear_with_free_codes = true;
    zipfix::ShrinkStats stats;
    const auto packed = zipfix::shrink(data, o, &stats);
    EXPECT_GT(stats.partial_clears, 10u);
    EXPECT_EQ(run_method(Member{1, 0, packed, static_cast<uint32_t>(data.size())}).output, data);
}

TEST(Unshrink, ChainsAreCutAfter8192Steps) {
    // After A B 257 the clear frees 257 and 258 while the old code is 257; 'X'
    // then defines 257 with prefix 257 itself. Sending 257 walks that loop: one
    // character from the code, 8,192 from the walk, and the first character is
    // the low byte of the code in hand (257 -> 1).
    const auto data = codes({{'A', 9}, {'B', 9}, {257, 9}, {256, 9}, {2, 9}, {'X', 9}, {257, 9}});
    const std::string expected = "ABABX" + std::string(1, '\x01') + std::string(8193, 'X');
    EXPECT_EQ(unshrink_text(data), expected);
}

TEST(Unshrink, DamagedStreamsStayInsideTheTables) {
    // A self-referencing code (defined right after its slot was freed) and
    // random codes: the chain cut ends every walk; output is whatever it is.
    zipfix::Random rng(5);
    for (int32_t round = 0; round < 200; ++round) {
        std::vector<std::pair<uint32_t, uint32_t>> list;
        uint32_t width = 9;
        for (int32_t i = 0; i < 3000; ++i) {
            const uint32_t r = rng.below(100);
            if (r < 3) {
                list.push_back({256, width});
                list.push_back({2, width});
            } else if (r < 5 && width < 13) {
                list.push_back({256, width});
                list.push_back({1, width});
                ++width;
            } else {
                list.push_back({rng.below(1u << width), width});
            }
        }
        const auto s = run_method(Member{1, 0, codes(list), ANY_SIZE});
        EXPECT_EQ(s.flushes, 1);
    }
}

}  // namespace
