// Token choices of the scan: literals, run matches, the near-triple distance limit,
// the lazy step, the end of the source and independence from what the work areas
// held before.
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "stream_reader.h"

using namespace engine_test;

namespace {

// Compresses a source, splits the stream into tokens and lets the tests check which token the scan
// chose at a given offset. Each call also expands the stream, so a token list is looked at
// together with proof that it reproduces the source. A token of length 0 is a literal covering one
// byte; otherwise length is the match length and value its distance. Most sources are random bytes
// with repeats planted at known offsets, so the expected distance is the difference of two
// offsets.
std::vector<Token> tokens_of(const Bytes& src, uint16_t index = 300) {
    CompressOptions o;
    o.compression_index = index;
    CompressRun c = compress(src, o);
    EXPECT_EQ(c.code, morva::RESULT_OK);
    ParsedStream p = parse_stream(c.stream);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(expand(c.stream).output, src);
    return all_tokens(p);
}

// The token that starts at source offset `at`, or a literal marker of length 0xFFFF.
Token token_at(const std::vector<Token>& tokens, size_t at) {
    size_t pos = 0;
    for (const Token& t : tokens) {
        if (pos == at) return t;
        pos += t.length == 0 ? 1 : t.length;
        // Once pos has passed the offset, it lies inside a match and no token starts there. With a
        // literal and then a match of 246, asking for offset 100 goes from 1 to 247 and ends with
        // the marker, whose length no test expects.
        if (pos > at) break;
    }
    return Token{0xFFFF, 0};
}

TEST(Scan, ShortSourcesAreLiterals) {
    for (const Bytes& src : {Bytes{7}, Bytes{7, 7}, Bytes{1, 2}}) {
        std::vector<Token> t = tokens_of(src);
        // As many tokens as bytes means that each one covers a single byte.
        ASSERT_EQ(t.size(), src.size());
        for (const Token& token : t) EXPECT_EQ(token.length, 0u);
    }
}

TEST(Scan, LongRunGivesFullMatchesAtDistanceOne) {
    std::vector<Token> t = tokens_of(Bytes(5000, 'a'));
    ASSERT_GE(t.size(), 20u);
    // The first byte has nothing before it to match.
    EXPECT_EQ(t[0].length, 0u);
    size_t covered = 1;
    for (size_t i = 1; i < t.size(); ++i) {
        covered += t[i].length == 0 ? 1 : t[i].length;
        // Checks the first 19 matches; after the 20th, covered is 4921 and another 246 would not
        // fit. The total, the token count and the final 79 below leave exactly 246 for that 20th
        // match.
        if (covered + 246 <= 5000) {
            EXPECT_EQ(t[i].length, 246u) << i;
            EXPECT_EQ(t[i].value, 1u) << i;
        }
    }
    EXPECT_EQ(covered, 5000u);
    // 5000 = 1 + 20 * 246 + 79: the last match simply ends with the source.
    EXPECT_EQ(t.size(), 22u);
    EXPECT_EQ(t.back().length, 79u);
}

TEST(Scan, TripleOnlyBelowDistance4096) {
    for (uint32_t distance : {4095u, 4096u}) {
        Bytes src = random_bytes(distance + 200, 11);
        const uint8_t triple[3] = {0xA5, 0x5A, 0xC3};
        std::copy(triple, triple + 3, src.begin() + 50);
        std::copy(triple, triple + 3, src.begin() + 50 + distance);
        // The bytes after the two triples are made different, so the match cannot grow beyond 3
        // and only the distance decides.
        src[53] = 1;
        src[53 + distance] = 2;
        Token t = token_at(tokens_of(src), 50 + distance);
        if (distance == 4095) {
            EXPECT_EQ(t.length, 3u);
            EXPECT_EQ(t.value, 4095u);
        } else {
            EXPECT_EQ(t.length, 0u);
        }
    }
}

TEST(Scan, LazyStepPrefersTheLongerMatchOneLater) {
    // At P "ABCDE" matches 5 bytes; at P+1 "BCDEFG" matches 6 (or only 5).
    for (bool longer : {true, false}) {
        Bytes src = random_bytes(400, 21);
        // The closing q, r and s differ from each other, which fixes where each match ends. Offset
        // 300 finds ABCDE at 20, a distance of 280, and offset 301 finds its match at 100, a
        // distance of 201.
        const Bytes first = {'A', 'B', 'C', 'D', 'E', 'q'};
        const Bytes second = {'B', 'C', 'D', 'E', 'F', longer ? uint8_t('G') : uint8_t('z'), 'r'};
        const Bytes here = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 's'};
        std::copy(first.begin(), first.end(), src.begin() + 20);
        std::copy(second.begin(), second.end(), src.begin() + 100);
        std::copy(here.begin(), here.end(), src.begin() + 300);
        std::vector<Token> t = tokens_of(src);
        if (longer) {
            EXPECT_EQ(token_at(t, 300).length, 0u);
            EXPECT_EQ(token_at(t, 301).length, 6u);
            EXPECT_EQ(token_at(t, 301).value, 201u);
        } else {
            // With z in place of G the later match is also 5 long, and a tie keeps the earlier
            // one.
            EXPECT_EQ(token_at(t, 300).length, 5u);
            EXPECT_EQ(token_at(t, 300).value, 280u);
        }
    }
}

TEST(Scan, MatchesEndWithTheSource) {
    Bytes base = random_bytes(100, 31);
    for (size_t tail : {3u, 4u, 10u}) {
        Bytes src = base;
        src.insert(src.end(), base.begin(), base.begin() + static_cast<long>(tail));
        std::vector<Token> t = tokens_of(src);
        // The copied tail must come out as one match of exactly its own length, 3 being the
        // shortest, without running past the last byte.
        EXPECT_EQ(t.back().length, tail);
        EXPECT_EQ(t.back().value, 100u);
    }
}

TEST(Scan, SearchDepthChangesChoicesNotContents) {
    Bytes src = text_sample(100000, 41);
    CompressOptions shallow, deep;
    shallow.compression_index = 1;
    deep.compression_index = 9999;
    CompressRun a = compress(src, shallow), b = compress(src, deep);
    // The streams must differ first of all, otherwise the depth setting would have had no effect
    // on this text.
    EXPECT_NE(a.stream, b.stream);
    EXPECT_LT(b.stream.size(), a.stream.size());
    EXPECT_EQ(expand(a.stream).output, src);
    EXPECT_EQ(expand(b.stream).output, src);
}

TEST(Scan, OutputDependsOnTheMemberAlone) {
    // A prefix of the member compressed just before leaves exactly the bytes that
    // would extend every match at the end of the source.
    Bytes earlier = text_sample(40000, 51);
    for (size_t size : {2u, 3u, 5u, 700u, 2048u, 5000u, 20000u, 32767u, 32768u, 32769u, 33280u}) {
        Bytes src(earlier.begin(), earlier.begin() + static_cast<long>(size));
        CompressOptions clean;
        // Zeroed areas give the reference that every other starting state has to reproduce.
        clean.area_fill = 0;
        CompressRun reference = compress(src, clean);
        // 0x20 and 0x65 are the space and the letter e, which occur in the text, so leftover bytes
        // could pass for a continuation of it.
        for (int fill : {0xFF, 0x20, 0x65}) {
            CompressOptions o;
            o.area_fill = fill;
            EXPECT_EQ(compress(src, o).stream, reference.stream) << size << " fill " << fill;
        }
        leave_in_areas(earlier);
        // Uses the default options, whose area_fill of -1 keeps what leave_in_areas has just left
        // behind.
        EXPECT_EQ(compress(src).stream, reference.stream) << size << " after the longer member";
        EXPECT_EQ(expand(reference.stream).output, src);
    }
}

}  // namespace
