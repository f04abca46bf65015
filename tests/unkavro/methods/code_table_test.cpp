// The lookup tables must give the same symbol and length as matching the codes
// one bit at a time, for every 16-bit input and every complete tree, including
// the shapes with short all-zero codes, a short code for 255 and deep codes.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "fixtures.h"
#include "implode_encoder.h"
#include "memory_stream.h"
#include "sample_data.h"
#include "unkavro/methods/bit_reader.h"
#include "unkavro/methods/code_table.h"

namespace {

struct Match {
    int32_t symbol = -1;
    uint32_t length = 0;
};

// Bit-by-bit: take one more bit until the bits so far are some symbol's code
// (by_code[len] maps a code of that length to its symbol).
Match walk(const std::vector<std::vector<int32_t>>& by_code, uint32_t bits) {
    uint32_t value = 0;
    for (uint32_t len = 1; len <= 16; ++len) {
        value = (value << 1) | ((bits >> (len - 1)) & 1);
        if (by_code[len][value] >= 0) return Match{by_code[len][value], len};
    }
    return {};
}

void expect_same_as_walk(const std::vector<uint8_t>& lengths, uint32_t root_bits, const char* what) {
    const std::vector<uint16_t> codes = zipfix::implode_codes(lengths);
    std::vector<std::vector<int32_t>> by_code(17);
    for (uint32_t len = 1; len <= 16; ++len) by_code[len].assign(1u << len, -1);
    for (size_t s = lengths.size(); s-- > 0;) by_code[lengths[s]][codes[s] >> (16 - lengths[s])] = static_cast<int32_t>(s);
    std::vector<Match> expected(65536);
    for (uint32_t p = 0; p < 65536; ++p) expected[p] = walk(by_code, p);

    unkavro::CodeTable table;
    table.build(lengths.data(), static_cast<uint32_t>(lengths.size()), root_bits);
    std::vector<uint8_t> input;
    for (uint32_t p = 0; p < 65536; ++p) {
        input.push_back(static_cast<uint8_t>(p));
        input.push_back(static_cast<uint8_t>(p >> 8));
    }
    methods_test::MemoryStream stream(input);
    stream.begin_input(static_cast<uint32_t>(input.size()), 0);
    unkavro::BitReader bits(stream);
    int32_t mismatches = 0;
    for (uint32_t p = 0; p < 65536; ++p) {
        bits.refill();
        const int32_t before = bits.bits();
        const int32_t symbol = table.decode(bits);
        const uint32_t used = static_cast<uint32_t>(before - bits.bits());
        ASSERT_EQ(expected[p].symbol >= 0, true) << "complete trees match every input";
        if (symbol != expected[p].symbol || used != expected[p].length) {
            if (++mismatches < 5)
                ADD_FAILURE() << what << ": input " << p << " gives " << symbol << "/" << used << ", walk gives "
                              << expected[p].symbol << "/" << expected[p].length;
        }
        bits.consume(16 - used);
    }
    EXPECT_EQ(mismatches, 0) << what << " with " << root_bits << " root bits";
}

TEST(CodeTable, MatchesTheBitWalkForUnusualShapes) {
    const zipfix::TreeShapes s = zipfix::tree_shapes();
    const std::pair<const char*, const std::vector<uint8_t>*> shapes[] = {
        {"literal 255 short", &s.literal_255_short}, {"flat literals", &s.literal_flat},
        {"deep 13-bit literals", &s.literal_deep_13}, {"deep 16-bit literals", &s.literal_deep_16},
        {"flat 64", &s.small_flat}, {"deep 64", &s.small_deep},
    };
    for (const auto& [what, lengths] : shapes)
        for (uint32_t root : {8u, 9u, 10u}) expect_same_as_walk(*lengths, root, what);
}

TEST(CodeTable, MatchesTheBitWalkForRandomTrees) {
    zipfix::Random rng(11);
    for (int32_t round = 0; round < 12; ++round) {
        const uint32_t count = round % 2 ? 256 : 64;
        // A few symbols pinned to random lengths, the rest filled to a complete tree.
        std::map<uint32_t, uint8_t> fixed;
        for (int32_t i = 0; i < 6; ++i) fixed[rng.below(count)] = static_cast<uint8_t>(1 + rng.below(16));
        std::vector<uint8_t> lengths = zipfix::complete_lengths(count, fixed);
        if (lengths.empty()) continue;
        expect_same_as_walk(lengths, count == 256 ? 10 : 9, "random tree");
    }
}

}  // namespace
