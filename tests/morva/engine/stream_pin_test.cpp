// Pins the exact compressed bytes: a fixed corpus of mixed data is compressed at three
// search depths and a 64-bit FNV-1a of each stream is compared with recorded values.
// Any change to the match finder or the scan that alters a single token shows here,
// even when the stream still decodes. The corpus comes from its own generator so it
// does not move when other test helpers change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_harness.h"

using namespace engine_test;

namespace {

struct Rng {
    uint64_t state;
    uint32_t next() {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

void append(Bytes& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// Words with a skewed choice, line breaks and punctuation.
Bytes prose(size_t size, uint64_t seed) {
    static const char* const words[] = {"the", "of", "and", "to", "in", "a", "is", "that", "archive", "window",
                                        "member", "directory", "compressed", "between", "through", "remember",
                                        "afternoon", "carefully", "length", "distance", "block", "tomorrow"};
    Rng rng{seed};
    Bytes out;
    size_t column = 0;
    while (out.size() < size) {
        uint32_t r = rng.below(22 * 22);
        std::string w = words[r / 22 < 11 ? r % 11 : r % 22];
        if (column + w.size() > 70) {
            append(out, "\r\n");
            column = 0;
        } else if (column > 0) {
            out.push_back(' ');
            ++column;
        }
        append(out, w);
        column += w.size();
        if (rng.below(12) == 0) out.push_back('.');
    }
    out.resize(size);
    return out;
}

// C-like statements with varying names and numbers.
Bytes source_like(size_t size, uint64_t seed) {
    static const char* const names[] = {"count", "buffer", "offset", "entry", "node", "table", "index", "flags"};
    Rng rng{seed};
    Bytes out;
    while (out.size() < size) {
        std::string a = names[rng.below(8)], b = names[rng.below(8)];
        switch (rng.below(4)) {
            case 0: append(out, "    " + a + " = " + b + " + " + std::to_string(rng.below(5000)) + ";\n"); break;
            case 1: append(out, "    if (" + a + " > " + b + ") {\n        return " + a + ";\n    }\n"); break;
            case 2: append(out, "static int " + a + "_" + std::to_string(rng.below(90)) + "(int " + b + ")\n{\n"); break;
            default: append(out, "    memcpy(" + a + ", " + b + ", sizeof(" + a + "));\n"); break;
        }
    }
    out.resize(size);
    return out;
}

// Recurring short idioms mixed with three-byte calls with random operands.
Bytes binary_like(size_t size, uint64_t seed) {
    Rng rng{seed};
    Bytes idioms[64];
    for (Bytes& idiom : idioms) {
        idiom.resize(2 + rng.below(10));
        for (uint8_t& b : idiom) b = static_cast<uint8_t>(rng.below(3) == 0 ? rng.next() : 0x80 + rng.below(16));
    }
    Bytes out;
    while (out.size() < size) {
        if (rng.below(4) == 0) {
            uint32_t operand = rng.next();
            out.push_back(static_cast<uint8_t>(0xE8 + rng.below(4)));
            out.push_back(static_cast<uint8_t>(operand));
            out.push_back(static_cast<uint8_t>(operand >> 8));
        } else {
            const Bytes& idiom = idioms[rng.below(8) == 0 ? rng.below(64) : rng.below(6)];
            out.insert(out.end(), idiom.begin(), idiom.end());
        }
    }
    out.resize(size);
    return out;
}

// Runs of assorted lengths, some of them repeating short patterns.
Bytes runs(size_t size, uint64_t seed) {
    Rng rng{seed};
    Bytes out;
    while (out.size() < size) {
        uint32_t length = 1 + rng.below(rng.below(4) == 0 ? 2000 : 40);
        uint32_t period = 1 + rng.below(3);
        uint8_t pattern[3] = {static_cast<uint8_t>(rng.next()), static_cast<uint8_t>(rng.next()),
                              static_cast<uint8_t>(rng.next())};
        for (uint32_t i = 0; i < length; ++i) out.push_back(pattern[i % period]);
    }
    out.resize(size);
    return out;
}

Bytes noise(size_t size, uint64_t seed) {
    Rng rng{seed};
    Bytes out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>(rng.next());
    return out;
}

// About 3 MB: every kind in long stretches and interleaved in short pieces.
Bytes corpus() {
    Bytes all;
    auto add = [&](const Bytes& part) { all.insert(all.end(), part.begin(), part.end()); };
    add(prose(700000, 1));
    add(source_like(600000, 2));
    add(binary_like(500000, 3));
    add(runs(300000, 4));
    add(noise(200000, 5));
    Rng rng{6};
    for (uint32_t i = 0; i < 120; ++i) {
        size_t size = 500 + rng.below(12000);
        switch (i % 5) {
            case 0: add(prose(size, 100 + i)); break;
            case 1: add(source_like(size, 100 + i)); break;
            case 2: add(binary_like(size, 100 + i)); break;
            case 3: add(runs(size, 100 + i)); break;
            default: add(noise(size, 100 + i)); break;
        }
    }
    return all;
}

// Rounds in which a string is matched in full, and so unlinked, a few candidates down
// its chain, and a later search of the same start finds its longest match only further
// down, past the unlinked one. Decoys (copies of the start alone) vary the depths.
Bytes deep_repeats(uint64_t seed) {
    Rng rng{seed};
    Bytes out;
    auto add = [&](const Bytes& part, size_t from, size_t to) { out.insert(out.end(), part.begin() + static_cast<long>(from), part.begin() + static_cast<long>(to)); };
    auto add_gap = [&] {
        const Bytes gap = noise(1 + rng.below(16), rng.next());
        add(gap, 0, gap.size());
    };
    for (uint32_t round = 0; round < 300; ++round) {
        const Bytes start = noise(4 + rng.below(40), rng.next());
        const Bytes tail = noise(120, rng.next());
        const Bytes other = noise(260, rng.next());
        auto add_decoys = [&](uint32_t n) {
            for (uint32_t d = 0; d < n; ++d) {
                add(start, 0, 3 + rng.below(static_cast<uint32_t>(start.size()) - 2));
                add_gap();
            }
        };
        add(start, 0, start.size());  // the longest match of the last search
        add(tail, 0, tail.size());
        add_gap();
        add_decoys(rng.below(5));
        add(start, 0, start.size());  // matched in full and unlinked
        add(other, 0, other.size());
        add_gap();
        add_decoys(rng.below(5));
        add(start, 0, start.size());
        add(other, 0, other.size());
        add_gap();
        add_decoys(rng.below(5));
        add(start, 0, start.size());
        add(tail, 0, tail.size());
        add_gap();
    }
    return out;
}

uint64_t fnv1a(const Bytes& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

uint64_t packed_hash(const Bytes& source, uint16_t index) {
    CompressOptions o;
    o.compression_index = index;
    CompressRun run = compress(source, o);
    EXPECT_EQ(run.code, morva::RESULT_OK);
    return fnv1a(run.stream);
}

TEST(StreamPin, CorpusAtEachDepth) {
    const Bytes all = corpus();
    ASSERT_EQ(fnv1a(all), 0xE900E5EA28B8F14Bull);
    EXPECT_EQ(packed_hash(all, 1), 0x2807E772F4170561ull);
    EXPECT_EQ(packed_hash(all, 300), 0x1B86436EDCBC79ECull);
    // Deep searches on a slice that holds text, source and binary data.
    const Bytes slice(all.begin() + 600000, all.begin() + 1300000);
    EXPECT_EQ(packed_hash(slice, 65535), 0x74E39E0DEAE453B1ull);
    // Walks just short of and just past three candidates.
    EXPECT_EQ(packed_hash(slice, 2), 0x8431EF1E26B32565ull);
    EXPECT_EQ(packed_hash(slice, 3), 0x578BB4767CD808A5ull);
    EXPECT_EQ(packed_hash(slice, 4), 0x4C16287406B117EFull);
}

TEST(StreamPin, MatchesDeepInChains) {
    const Bytes source = deep_repeats(8);
    EXPECT_EQ(packed_hash(source, 300), 0x3FE65DECAE7ED916ull);
    EXPECT_EQ(packed_hash(source, 5), 0x181F5B4E0B56E51Bull);
}

TEST(StreamPin, SmallSourcesOfOddSizes) {
    const Bytes all = corpus();
    // Sizes around the window, the refill block, the mirror and the look-ahead bounds.
    const size_t sizes[] = {1, 2, 3, 4, 7, 245, 246, 247, 255, 257, 511, 767, 4097, 32767, 32768, 32769, 33279, 33280, 65537};
    const size_t starts[] = {0, 650000, 1300000, 1850000, 2150000};
    uint64_t combined = 0;
    for (size_t size : sizes) {
        for (size_t start : starts) {
            const Bytes piece(all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(start + size));
            for (uint16_t index : {uint16_t{1}, uint16_t{300}, uint16_t{9999}})
                combined = combined * 31 + packed_hash(piece, index);
        }
    }
    EXPECT_EQ(combined, 0x994BC72B70A50C6Eull);
}

}  // namespace
