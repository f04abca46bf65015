// Explode: tree descriptions, copies, the flag combinations and bad trees.
#include <gtest/gtest.h>

#include <vector>

#include "implode_encoder.h"
#include "lz_parse.h"
#include "run_method.h"
#include "sample_data.h"

namespace {

using methods_test::Member;
using methods_test::run_method;
using zipfix::Token;

Token lit(uint8_t b) { return Token{0, 0, b}; }
// Distance comes first here but length comes first in Token; a literal has both at 0.
Token copy(uint32_t dist, uint32_t len) { return Token{len, dist, 0}; }

// The given flags replace those in o, so writer and decoder agree on them. A size of 0 stands for
// the full expanded size.
std::vector<uint8_t> explode_tokens(const std::vector<Token>& tokens, uint16_t flags, uint32_t size = 0,
                                    zipfix::ImplodeOptions o = {}) {
    o.flags = flags;
    const auto data = zipfix::implode_tokens(tokens, o);
    if (size == 0) size = static_cast<uint32_t>(zipfix::expand_tokens(tokens).size());
    return run_method(Member{6, flags, data, size}).output;
}

TEST(Explode, CopiesForEveryFlagCombination) {
    for (uint16_t flags : {0, 2, 4, 6}) {
        const uint32_t min = zipfix::implode_min_length(flags);
        const uint32_t window = zipfix::implode_window(flags);
        std::vector<Token> t{lit('a'), lit('b'), copy(1, 100), copy(2, min)};
        // 9,000 literals outnumber the larger window (8,192), so the farthest copy below reads
        // real output and not the zeros before the start.
        for (int32_t i = 0; i < 9000; ++i) t.push_back(lit(static_cast<uint8_t>(i * 31 + i / 7)));
        t.push_back(copy(window, min + 63 + 255));     // farthest and longest
        t.push_back(copy(window - 1, min + 62));       // just below the extra byte
        t.push_back(copy(3, min + 63));                // extra byte 0
        // Longer than its distance: the last 10 bytes come from the copy's own output.
        t.push_back(copy(50, 60));
        EXPECT_EQ(explode_tokens(t, flags), zipfix::expand_tokens(t)) << "flags " << flags;
    }
}

TEST(Explode, EdgeCopies) {
    struct Case {
        const char* what;
        uint16_t flags;
        std::vector<Token> tokens;
        // Counted apart from expand_tokens: 63 + 255 + the minimum of 3 gives 321, and the literal
        // makes 322.
        size_t expected_size;
    };
    const Case cases[] = {
        {"100 bytes from distance 1 repeat the last byte", 0, {lit('z'), copy(1, 100)}, 101},
        {"length symbol 63 with extra byte 255 and a literal tree: 321 bytes", 4, {lit('y'), copy(1, 321)}, 322},
        {"a copy before the start reads zeros", 2, {lit('x'), copy(8000, 40)}, 41},
    };
    for (const Case& c : cases) {
        const auto out = explode_tokens(c.tokens, c.flags);
        EXPECT_EQ(out, zipfix::expand_tokens(c.tokens)) << c.what;
        EXPECT_EQ(out.size(), c.expected_size) << c.what;
    }
}

TEST(Explode, TreeDescriptionRuns) {
    // 0x23 = three symbols of 4 bits; then 43 of 6 bits and 18 of 7 complete the tree.
    std::vector<uint8_t> lengths(64);
    // Complete because 3/16 + 43/64 + 18/128 = 1.
    for (int32_t i = 0; i < 64; ++i) lengths[i] = i < 3 ? 4 : i < 46 ? 6 : 7;
    zipfix::ImplodeOptions o;
    o.length_lengths = lengths;
    // With a minimum of 2, lengths 2, 3 and 4 are symbols 0 to 2 with 4-bit codes, and 40 is
    // symbol 38 with a 6-bit code.
    const std::vector<Token> t{lit('p'), copy(1, 2), copy(1, 3), copy(1, 4), copy(1, 40)};
    o.flags = 0;
    const auto data = zipfix::implode_tokens(t, o);
    const std::vector<uint8_t> head(data.begin(), data.begin() + 7);
    // The first byte is the description's size less one. In the others the high four bits are the
    // run less one and the low four the code length less one: 0xF5, 0xF5, 0xA5 give 16 + 16 + 11 =
    // 43 symbols of 6 bits, and 0xF6, 0x16 give 16 + 2 = 18 of 7.
    EXPECT_EQ(head, (std::vector<uint8_t>{5, 0x23, 0xF5, 0xF5, 0xA5, 0xF6, 0x16}));
    EXPECT_EQ(run_method(Member{6, 0, data, 50}).output, zipfix::expand_tokens(t));
}

TEST(Explode, BadTrees) {
    struct Case {
        const char* what;
        uint16_t flags;
        std::vector<uint8_t> data;
    };
    // Each 0xF5 covers 16 symbols, so four fill all 64 and a fifth byte overruns, while a single
    // one leaves 48 without a length. In the last case the four make a good first tree, and 70
    // then announces 71 bytes for 64 symbols.
    const Case cases[] = {
        {"no data", 0, {}},
        {"description longer than the symbols", 0, {64, 0x05}},
        {"a literal tree may take 256 bytes; the input ends inside them", 4, {255}},
        {"input ends inside the description", 0, {5, 0x23}},
        {"a run past the last symbol", 0, {4, 0xF5, 0xF5, 0xF5, 0xF5, 0x05}},
        {"description used up before the last symbol", 0, {0, 0xF5}},
        {"second tree bad", 0, {3, 0xF5, 0xF5, 0xF5, 0xF5, 70}},
    };
    for (const Case& c : cases) {
        const auto s = run_method(Member{6, c.flags, c.data, 10});
        // Exactly one report, with no line end first.
        EXPECT_EQ(s.bad_data, std::vector<bool>{false}) << c.what;
        EXPECT_TRUE(s.output.empty()) << c.what;
        EXPECT_EQ(s.flushes, 1) << c.what;
    }
}

TEST(Explode, OutputIsCutAtTheUncompressedSize) {
    const std::vector<Token> t{lit('q'), copy(1, 200)};
    // The tokens expand to 201 bytes, so the cut falls inside the copy.
    EXPECT_EQ(explode_tokens(t, 0, 50).size(), 50u);
    // Past the window turn, too.
    const auto text = zipfix::sample_text(40000, 3);
    zipfix::ImplodeOptions o;
    o.flags = 6;
    const auto data = zipfix::implode(text, o);
    const auto out = run_method(Member{6, 6, data, 20000}).output;
    EXPECT_EQ(out, std::vector<uint8_t>(text.begin(), text.begin() + 20000));
}

}  // namespace
