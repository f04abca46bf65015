// The decoder: hand-built streams for the rules it tests, output pieces at the window's
// wrap, and damaged input of every kind ending in RESULT_DAMAGED inside its buffers.
#include <gtest/gtest.h>

#include "engine_harness.h"

using namespace engine_test;

namespace {

// Most-significant-bit-first writer for building streams by hand.
struct BitSink {
    Bytes bytes;
    uint32_t used = 0;  // bits in the last byte
    void put(uint32_t value, uint32_t n) {
        while (n--) {
            if (used == 0) bytes.push_back(0);
            bytes.back() |= static_cast<uint8_t>(((value >> n) & 1) << (7 - used));
            used = (used + 1) % 8;
        }
    }
    void small(uint32_t v) {
        if (v < 7) return put(v, 3);
        put(7, 3);
        put(0, v - 7);
        put(1, 1);
    }
};

// A block whose main code has exactly two symbols of length 1, `first` (code 1) and
// `second` (code 0, second > first), and whose distance code is class 0 alone.
// The code-length code gives symbol 0 the code 1 and symbol 1 the code 0.
void two_symbol_header(BitSink& s, uint32_t tokens, uint32_t first, uint32_t second) {
    s.put(tokens, 16);
    s.put(0, 3);  // s
    s.put(1, 4);  // k: symbol 1
    s.small(1);   // symbol 0
    s.small(1);   // symbol 1
    s.small(0);
    s.small(0);
    s.small(0);  // 17, 18, 19
    for (uint32_t i = 0; i < 512; ++i) s.put(i == first || i == second ? 0 : 1, 1);
    s.put(1, 5);
    s.small(1);
}

TEST(Decoder, HandBuiltMatchRepeatsAndRefusesToReachBeforeTheMember) {
    BitSink good;
    two_symbol_header(good, 2, 'a', 269);  // literal 'a' = 1, match of 4 = 0
    good.put(1, 1);                         // 'a'
    good.put(0, 1);                         // length 4
    good.put(0, 1);                         // class 0: distance 1
    good.put(0, 16);
    ExpandRun ok = expand(good.bytes);
    EXPECT_EQ(ok.code, morva::RESULT_OK);
    EXPECT_EQ(ok.output, Bytes(5, 'a'));

    BitSink early;
    two_symbol_header(early, 1, 'a', 269);
    early.put(0, 2);  // a match before any output
    early.put(0, 16);
    EXPECT_EQ(expand(early.bytes).code, morva::RESULT_DAMAGED);
}

TEST(Decoder, DistanceCountOf31ReadsAndDropsTheExtraNumbers) {
    BitSink s;
    s.put(1, 16);
    s.put(0, 3);
    s.put(1, 4);
    s.small(1);
    s.small(1);
    s.small(0);
    s.small(0);
    s.small(0);
    for (uint32_t i = 0; i < 512; ++i) s.put(i == 'x' || i == 'y' ? 0 : 1, 1);
    s.put(31, 5);
    for (uint32_t i = 0; i < 31; ++i) s.small(i < 29 ? 0 : 9);  // the two dropped ones are 9
    s.put(1, 1);  // 'x' (code 1; 'y' is 0)
    s.put(0, 16);
    ExpandRun e = expand(s.bytes);
    EXPECT_EQ(e.code, morva::RESULT_OK);
    EXPECT_EQ(e.output, Bytes{'x'});
}

TEST(Decoder, CodeLengthCountPastSymbol19IsReadAndDropped) {
    // s = 7, k = 15 names symbols 8 to 22; 17-19 are read again after, 20-22 do not exist.
    BitSink s;
    s.put(1, 16);
    s.put(7, 3);
    s.put(15, 4);
    s.small(1);                                        // symbol 0
    for (uint32_t i = 8; i <= 22; ++i) s.small(i == 8 ? 1 : i >= 17 ? 5 : 0);
    s.small(0);
    s.small(0);
    s.small(0);                                        // 17, 18, 19
    for (uint32_t i = 0; i < 512; ++i) s.put(i < 256 ? 0 : 1, 1);  // 256 literals of length 8
    s.put(0, 5);
    s.put(255 - 'A', 8);                               // longest codes first, highest symbol first
    s.put(0, 16);
    ExpandRun e = expand(s.bytes);
    EXPECT_EQ(e.code, morva::RESULT_OK);
    EXPECT_EQ(e.output, Bytes{'A'});
}

// A block of 16,384 tokens, the most a block may have, decodes; one more is
// damage (in the table below).
TEST(Decoder, BlockOfTheMostTokensDecodes) {
    BitSink s;
    two_symbol_header(s, 16384, 'a', 'b');
    for (uint32_t i = 0; i < 16384; ++i) s.put(i % 2, 1);  // 'b', 'a', ...
    s.put(0, 16);
    ExpandRun e = expand(s.bytes);
    EXPECT_EQ(e.code, morva::RESULT_OK);
    Bytes expected;
    for (uint32_t i = 0; i < 16384; ++i) expected.push_back(i % 2 ? 'a' : 'b');
    EXPECT_EQ(e.output, expected);
}

struct DamageCase {
    const char* name;
    void (*build)(BitSink&);
};

const DamageCase DAMAGE[] = {
    // These two are whole, otherwise valid streams: only the rule they name rejects them.
    {"token count 16385", [](BitSink& s) {
         two_symbol_header(s, 16385, 'a', 'b');
         for (uint32_t i = 0; i < 16385; ++i) s.put(1, 1);  // 'a'
         s.put(0, 16);
     }},
    {"code-length code not full", [](BitSink& s) {
         // Symbols 0, 1 and 17 of length 2 take the codes 10, 01 and 00; 11 is left over.
         s.put(1, 16); s.put(0, 3); s.put(1, 4); s.small(2); s.small(2); s.small(2); s.small(0); s.small(0);
         for (uint32_t i = 0; i < 512; ++i) s.put(i == 'a' || i == 'b' ? 1 : 2, 2);
         s.put(1, 5); s.small(1);
         s.put(1, 1);  // 'a'
         s.put(0, 16);
     }},
    {"code length 17", [](BitSink& s) {
         s.put(1, 16); s.put(0, 3); s.put(0, 4); s.small(17); s.small(0); s.small(0); s.small(1); s.put(0, 32);
     }},
    {"code-length code too full", [](BitSink& s) {
         s.put(1, 16); s.put(0, 3); s.put(1, 4); s.small(1); s.small(1); s.small(1); s.small(0); s.small(0);
         s.put(0, 32);
     }},
    {"repeat before the first length", [](BitSink& s) {
         // symbol 0 and 19 of length 1: 19 has code 0.
         s.put(1, 16); s.put(0, 3); s.put(0, 4); s.small(1); s.small(0); s.small(0); s.small(1);
         s.put(0, 1); s.put(0, 7); s.put(0, 32);
     }},
    {"repeat past 512", [](BitSink& s) {
         s.put(1, 16); s.put(0, 3); s.put(0, 4); s.small(1); s.small(0); s.small(0); s.small(1);
         s.put(1, 1);                                        // one length 0
         for (int i = 0; i < 4; ++i) { s.put(0, 1); s.put(127, 7); }  // 600 more
         s.put(0, 32);
     }},
    {"main code too full", [](BitSink& s) {
         s.put(1, 16); s.put(0, 3); s.put(1, 4); s.small(1); s.small(1); s.small(0); s.small(0); s.small(0);
         for (uint32_t i = 0; i < 512; ++i) s.put(i < 3 ? 0 : 1, 1);
         s.put(0, 32);
     }},
    {"main code empty", [](BitSink& s) {
         s.put(1, 16); s.put(0, 3); s.put(0, 4); s.small(1); s.small(0); s.small(0); s.small(1);
         s.put(1, 1); for (int i = 0; i < 4; ++i) { s.put(0, 1); s.put(i < 3 ? 127 : 38, 7); }
         s.put(0, 5); s.put(0, 32);
     }},
    {"distance code too full", [](BitSink& s) {
         s.put(1, 16); s.put(0, 3); s.put(1, 4); s.small(1); s.small(1); s.small(0); s.small(0); s.small(0);
         for (uint32_t i = 0; i < 512; ++i) s.put(i == 1 || i == 2 ? 0 : 1, 1);
         s.put(3, 5); s.small(1); s.small(1); s.small(1); s.put(0, 32);
     }},
    {"truncated before the end marker", [](BitSink& s) {
         two_symbol_header(s, 1, 'a', 'b');
         s.put(1, 1);
     }},
    {"empty input", [](BitSink&) {}},
};

TEST(Decoder, DamagedStreamsAreReported) {
    for (const DamageCase& c : DAMAGE) {
        BitSink s;
        c.build(s);
        ExpandRun e = expand(s.bytes);
        EXPECT_EQ(e.code, morva::RESULT_DAMAGED) << c.name;
        EXPECT_TRUE(e.output.empty()) << c.name;
    }
}

TEST(Decoder, UnusedHalfOfASingleSymbolCodeIsDamage) {
    Bytes stream = compress(Bytes{0x61}).stream;
    // The literal is the single bit 0 at bit 81, right after the 5-bit distance count.
    Bytes bad = stream;
    bad[10] |= 0x40;
    EXPECT_EQ(expand(stream).code, morva::RESULT_OK);
    EXPECT_EQ(expand(bad).code, morva::RESULT_DAMAGED);
}

TEST(Decoder, WindowLeavesInFullPiecesAndAtTheEnd) {
    struct Case {
        Bytes source;
        std::vector<uint32_t> pieces;
    };
    Bytes text = text_sample(32768, 61);
    Bytes run(40000, 'z');
    Bytes mixed = text_sample(70000, 62);
    for (const Case& c : {Case{text, {32768}}, Case{run, {32768, 7232}}, Case{mixed, {32768, 32768, 4464}}}) {
        ExpandRun e = expand(compress(c.source).stream);
        EXPECT_EQ(e.code, morva::RESULT_OK);
        EXPECT_EQ(e.write_sizes, c.pieces);
        EXPECT_EQ(e.output, c.source);
    }
}

TEST(Decoder, InputInAnyPiecesGivesTheSameOutput) {
    Bytes src = text_sample(100000, 71);
    Bytes stream = compress(src).stream;
    for (uint32_t chunk : {1u, 2u, 7u, 8u, 9u, 4096u}) {
        ExpandOptions o;
        o.input_chunk = chunk;
        ExpandRun e = expand(stream, o);
        EXPECT_EQ(e.code, morva::RESULT_OK) << chunk;
        EXPECT_EQ(e.output, src) << chunk;
        // One refill at the start, one per piece, at most one more after the end.
        EXPECT_LE(e.refill_calls, (stream.size() + chunk - 1) / chunk + 1) << chunk;
    }
}

TEST(Decoder, CorruptedStreamsStayInsideTheirBuffers) {
    // Under the sanitizers this shows any read or write outside the tables, window or
    // input; every corruption ends with some result, never a hang.
    Bytes src = text_sample(60000, 81);
    Bytes stream = compress(src).stream;
    uint32_t damaged = 0;
    for (uint32_t i = 0; i < 300; ++i) {
        Bytes bad = stream;
        size_t at = (i * 7919u) % bad.size();
        bad[at] ^= static_cast<uint8_t>(1u << (i % 8));
        if (i % 3 == 0) bad.resize(at + 1);
        ExpandOptions o;
        o.input_chunk = 1 + i % 50;
        o.area_fill = static_cast<int>(i & 0xFF);
        ExpandRun e = expand(bad, o);
        if (e.code == morva::RESULT_DAMAGED) ++damaged;
        else EXPECT_EQ(e.code, morva::RESULT_OK);
    }
    EXPECT_GT(damaged, 50u);
}

}  // namespace
