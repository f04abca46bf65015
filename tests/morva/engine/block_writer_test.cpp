// The block writer: tie order of the code construction, canonical codes, packed
// lengths, token symbols, block ends, and codes that would grow too deep.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "engine_harness.h"
#include "morva/engine/block_writer.h"
#include "morva/engine/huffman_build.h"
#include "morva/engine/stream_format.h"
#include "stream_reader.h"

using namespace engine_test;
namespace me = morva::engine;

namespace {

// Runs the plain construction, which has no depth limit, and returns one length per symbol, 0 for
// an unused one. The work area is static and shared by all calls, so a result must not depend on
// what an earlier call left there.
std::vector<uint8_t> lengths_for(std::vector<uint16_t> counts) {
    static me::HuffmanWork work;
    std::vector<uint8_t> lengths(counts.size());
    me::build_code_lengths(counts.data(), static_cast<uint32_t>(counts.size()), lengths.data(), work);
    return lengths;
}

TEST(BlockWriter, TiesFollowTheFixedOrder) {
    struct Case {
        std::vector<uint16_t> counts;
        std::vector<uint8_t> lengths;
    };
    // In the third case the two ones join into a node of weight 2. It queues behind both leaves of
    // weight 2, so these join next and all lengths become 2. Taking the node first would give
    // lengths 3, 3, 2 and 1 at the same total cost, so only the tie order tells the two apart.
    for (const Case& c : {
             Case{{2, 1, 1}, {1, 2, 2}},        // the later of equal leaves goes first
             Case{{1, 1, 1}, {1, 2, 2}},
             Case{{1, 1, 2, 2}, {2, 2, 2, 2}},  // a new node goes behind equal weights
             Case{{0, 5, 0}, {0, 1, 0}},        // a lone symbol gets length 1
             Case{{0, 0}, {0, 0}},
             Case{{3, 1, 1, 1, 1}, {1, 3, 3, 3, 3}},
         })
        EXPECT_EQ(lengths_for(c.counts), c.lengths);
}

TEST(BlockWriter, CanonicalCodesPutLongestFirst) {
    const uint8_t lengths[3] = {1, 2, 2};
    uint16_t codes[3];
    // Codes are left-aligned in 16 bits and handed out from zero, longest first and the highest
    // symbol first within a length. Symbol 2 takes 0x0000, each code of length 2 advances by
    // 0x4000, and symbol 0 therefore starts at 0x8000.
    me::assign_codes(lengths, 3, codes);
    EXPECT_EQ(codes[2], 0x0000);  // 00
    EXPECT_EQ(codes[1], 0x4000);  // 01
    EXPECT_EQ(codes[0], 0x8000);  // 1
}

TEST(BlockWriter, PackLengthsUsesPlainValuesAndRepeats) {
    std::vector<uint8_t> lengths(512, 0);
    lengths[97] = 1;
    me::LengthItem items[512];
    uint32_t count = 0;
    uint16_t symbol_counts[20] = {};
    me::pack_lengths(lengths.data(), items, count, symbol_counts);
    std::vector<std::pair<int, int>> got;
    for (uint32_t i = 0; i < count; ++i) got.push_back({items[i].symbol, items[i].extra});
    // A run of zeros starts with a plain 0, and symbol 19 then repeats it 23 to 150 times, with
    // the extra value counting from 23. The first 97 zeros are 1 + (73 + 23); the last 414 are 1 +
    // 150 + 150 + (90 + 23).
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}, {19, 73}, {1, 0}, {0, 0}, {19, 127}, {19, 127}, {19, 90}}));
    EXPECT_EQ(symbol_counts[0], 2);
    EXPECT_EQ(symbol_counts[1], 1);
    EXPECT_EQ(symbol_counts[19], 4);

    // Runs after a value: 1 or 2 plain, 3-6 symbol 17, 7-22 symbol 18.
    std::fill(lengths.begin(), lengths.end(), 9);
    lengths[0] = 4; lengths[1] = 4; lengths[2] = 4;                      // run 2
    for (int i = 3; i < 8; ++i) lengths[i] = 5;                          // 5, run 4
    for (int i = 8; i < 16; ++i) lengths[i] = 6;                         // 6, run 7
    // Both results are cleared so that nothing from the first call can carry over into the second.
    count = 0;
    std::fill(symbol_counts, symbol_counts + 20, 0);
    me::pack_lengths(lengths.data(), items, count, symbol_counts);
    got.clear();
    // Only the seven items for the first 16 lengths are compared; the nines after them merely fill
    // the table. The extra value is the run less the symbol's minimum: 4 - 3 = 1 for symbol 17 and
    // 7 - 7 = 0 for symbol 18.
    for (uint32_t i = 0; i < 7; ++i) got.push_back({items[i].symbol, items[i].extra});
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{4, 0}, {4, 0}, {4, 0}, {5, 0}, {17, 1}, {6, 0}, {18, 0}}));
}

// These weights give the deepest possible tree: the joined node always pairs with the next leaf,
// so n symbols reach depth n - 1. Counts fit 16 bits up to n = 24; the 25th would be 75,025.
std::vector<uint16_t> fibonacci_counts(size_t n) {
    std::vector<uint16_t> c(n);
    for (size_t i = 0; i < n; ++i) c[i] = static_cast<uint16_t>(i < 2 ? 1 : c[i - 1] + c[i - 2]);
    return c;
}

// Sums 2 to the power of minus length over the used symbols. The result is 1.0 when the code is
// full, below it when codes are left over and above it when there are too many. Powers of two add
// exactly here, so tests may compare for equality.
double kraft(const std::vector<uint8_t>& lengths) {
    double sum = 0;
    for (uint8_t l : lengths)
        if (l) sum += 1.0 / (1u << l);
    return sum;
}

TEST(BlockWriter, OverDeepCodesAreRebuiltFromScaledCounts) {
    static me::HuffmanWork work;
    std::vector<uint16_t> deep = fibonacci_counts(19);   // depth 18
    std::vector<uint16_t> edge = fibonacci_counts(17);   // depth 16 beside a length 1
    std::vector<uint8_t> plain = lengths_for(deep);
    EXPECT_EQ(*std::max_element(plain.begin(), plain.end()), 18);

    std::vector<uint8_t> fitted(deep.size());
    // The flag is false for a distance code and true for a main code. Both are limited to 16 bits,
    // but a main code may not have lengths 1 and 16 together either.
    me::build_stream_code_lengths(deep.data(), 19, false, fitted.data(), work);
    EXPECT_LE(*std::max_element(fitted.begin(), fitted.end()), 16);
    EXPECT_DOUBLE_EQ(kraft(fitted), 1.0);

    std::vector<uint8_t> as_distance(edge.size()), as_main(edge.size());
    me::build_stream_code_lengths(edge.data(), 17, false, as_distance.data(), work);
    me::build_stream_code_lengths(edge.data(), 17, true, as_main.data(), work);
    EXPECT_EQ(as_distance, lengths_for(edge));  // fits a distance code as it is
    // Either length may occur alone; only the pair is ruled out, which forces a rebuild of the
    // same counts that the distance code keeps.
    EXPECT_FALSE(std::count(as_main.begin(), as_main.end(), 1) && std::count(as_main.begin(), as_main.end(), 16));
    EXPECT_DOUBLE_EQ(kraft(as_main), 1.0);
}

// Feeds tokens straight into the block writer, as the scan would.
class TokenFeed {
  public:
    // The sink needs its counts, progress callback and started bit writer, and the token area
    // needs the sink, before token_area_start runs. The window callback saves nothing, so a stream
    // has to fit the 1 MB block. Window and writer hold pointers into this object, so it must stay
    // where it was built.
    TokenFeed() : area_(new (std::align_val_t{16}) uint8_t[morva::COMPRESS_TOKEN_AREA]) {
        tokens_ = new (area_) me::TokenArea;
        block_.assign(1 << 20, 0);
        window_ = morva::OutputWindow{block_.data(), block_.data() + block_.size(), [] { return uint16_t{0}; }};
        result_ = morva::EngineResult{};
        sink_.counts = &result_;
        sink_.report_progress = [](void*, uint32_t, uint32_t) { return uint16_t{0}; };
        me::bit_writer_start(sink_.writer, &window_, &result_.bytes_out);
        tokens_->sink = &sink_;
        me::token_area_start(*tokens_);
    }
    // The area came from an aligned new, so it must be released with the same alignment.
    ~TokenFeed() { operator delete[](area_, std::align_val_t{16}); }
    void literal(uint8_t b) { me::add_literal(*tokens_, b); }
    void match(uint32_t length, uint32_t distance) { me::add_match(*tokens_, length, distance); }
    // Ends the stream and copies out everything written so far; call it once, after the last
    // token.
    Bytes finish() {
        me::finish_stream(*tokens_);
        return Bytes(block_.data(), window_.write_ptr);
    }

  private:
    uint8_t* area_;
    me::TokenArea* tokens_;
    Bytes block_;
    morva::OutputWindow window_;
    morva::EngineResult result_;
    // Static, so all feeds share it and each constructor points it at its own object. Use one feed
    // at a time.
    static inline me::BlockSink sink_;
};

TEST(BlockWriter, OverDeepBlockStillDecodes) {
    TokenFeed feed;
    Bytes expected;
    std::vector<uint16_t> counts = fibonacci_counts(18);  // 6,764 literals, depth 17
    // Each round adds at most 400 of every symbol until its count is used up. The largest count,
    // 2584, takes six full rounds and 184 literals in a seventh.
    for (size_t round = 0; round < counts.size(); ++round)
        for (size_t s = 0; s < counts.size(); ++s)
            if (counts[s] > round * 400) {
                for (int i = 0; i < std::min<int>(400, counts[s] - static_cast<int>(round) * 400); ++i) {
                    feed.literal(static_cast<uint8_t>(s));
                    expected.push_back(static_cast<uint8_t>(s));
                }
            }
    Bytes stream = feed.finish();
    ParsedStream parsed = parse_stream(stream);
    ASSERT_EQ(parsed.error, "");
    // The counts must stay in one block, because splitting them would change the weights that make
    // the code too deep.
    ASSERT_EQ(parsed.blocks.size(), 1u);
    const auto& lengths = parsed.blocks[0].main_lengths;
    EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), 16);
    EXPECT_EQ(expand(stream).output, expected);
}

TEST(BlockWriter, TokensCarryTheirSymbolsAndExtraBits) {
    TokenFeed feed;
    // More than 4096 literals come first, so every distance below reaches back to real output.
    for (int i = 0; i < 5000; ++i) feed.literal(static_cast<uint8_t>(i * 7));
    feed.match(3, 5);       // near-triple 259 with the extra bits 00
    feed.match(10, 300);    // symbol 275, class 15, 43 in 7 bits
    feed.match(3, 4096);    // D = 4095: symbol 268 and 11 ones
    feed.match(246, 1);
    feed.match(3, 1);       // D = 0: symbol 256, no extra bits
    feed.match(3, 2);       // D = 1: symbol 257
    Bytes stream = feed.finish();
    ParsedStream parsed = parse_stream(stream);
    ASSERT_EQ(parsed.error, "");
    std::vector<Token> t = all_tokens(parsed);
    ASSERT_EQ(t.size(), 5006u);
    const std::vector<std::pair<uint32_t, uint32_t>> matches = {{3, 5}, {10, 300}, {3, 4096}, {246, 1}, {3, 1}, {3, 2}};
    for (size_t i = 0; i < matches.size(); ++i) {
        EXPECT_EQ(t[5000 + i].length, matches[i].first);
        EXPECT_EQ(t[5000 + i].value, matches[i].second);
    }
    const auto& main = parsed.blocks[0].main_lengths;
    for (uint32_t symbol : {259u, 275u, 268u, 511u, 256u, 257u}) EXPECT_GT(main[symbol], 0) << symbol;
    // Symbol 265 + length stands for longer matches, so 269 would be length 4, which is not used.
    EXPECT_EQ(main[269], 0);
    const auto& dist = parsed.blocks[0].distance_lengths;
    EXPECT_GT(dist[15], 0);  // 300 and 1
    EXPECT_GT(dist[0], 0);
    // Length 3 matches carry their distance in the main symbol, so only the two longer matches
    // need a distance class.
    EXPECT_EQ(std::count_if(dist.begin(), dist.end(), [](uint8_t l) { return l != 0; }), 2);
    EXPECT_EQ(expand(stream).code, morva::RESULT_OK);
}

TEST(BlockWriter, FullWindowDistanceDecodes) {
    TokenFeed feed;
    Bytes expected = random_bytes(32768, 91);
    for (uint8_t b : expected) feed.literal(b);
    // Exactly 32,768 bytes precede the match, so it copies from the very first one.
    feed.match(4, 32768);
    expected.insert(expected.end(), expected.begin(), expected.begin() + 4);
    EXPECT_EQ(expand(feed.finish()).output, expected);
}

TEST(BlockWriter, LiteralBlocksHold10928Tokens) {
    Bytes src = unique_pairs(50000);
    CompressRun c = compress(src);
    ParsedStream parsed = parse_stream(c.stream);
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.blocks.size(), 5u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(parsed.blocks[i].token_count, 10928u);
    EXPECT_EQ(parsed.blocks[4].token_count, 50000u - 4 * 10928);
    EXPECT_EQ(c.progress_calls, 5u);
    for (const Block& b : parsed.blocks) {
        // Without matches all 29 distance classes stay unused.
        EXPECT_EQ(std::count(b.distance_lengths.begin(), b.distance_lengths.end(), 0), 29);
        for (const Token& t : b.tokens) EXPECT_EQ(t.length, 0u);
    }
    // Tokens that end exactly with a block: the end marker follows directly.
    Bytes exact = unique_pairs(2 * 10928);
    ParsedStream two = parse_stream(compress(exact).stream);
    EXPECT_EQ(two.error, "");
    EXPECT_EQ(two.blocks.size(), 2u);
}

}  // namespace
