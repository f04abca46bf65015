// Unreduce over hand-built streams whose output follows from the rules, and over
// the fixture writer's members of every factor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bit_writer.h"
#include "run_method.h"

namespace {

using methods_test::Member;
using methods_test::run_method;

struct Set {
    uint8_t previous;
    std::vector<uint8_t> followers;
};

// Follower sets (255 down to 0, the ones not given empty) and then raw bits.
class ReducedStream {
public:
    explicit ReducedStream(const std::vector<Set>& sets = {}, uint32_t bad_count = 0) {
        for (int32_t j = 255; j >= 0; --j) {
            const Set* set = nullptr;
            for (const Set& s : sets)
                if (s.previous == j) set = &s;
            if (bad_count != 0 && j == 200) {
                w_.put(bad_count, 6);
                continue;
            }
            w_.put(set ? static_cast<uint32_t>(set->followers.size()) : 0, 6);
            if (set)
                for (uint8_t b : set->followers) w_.put_byte(b);
        }
    }
    ReducedStream& plain(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) w_.put_byte(b);
        return *this;
    }
    ReducedStream& bits(uint32_t v, uint32_t n) {
        w_.put(v, n);
        return *this;
    }
    std::vector<uint8_t> take() { return w_.take(); }

private:
    zipfix::BitWriter w_;
};

std::vector<uint8_t> unreduce(std::vector<uint8_t> data, uint32_t factor, uint32_t size = 100000) {
    return run_method(Member{static_cast<uint16_t>(factor + 1), 0, std::move(data), size}).output;
}

std::vector<uint8_t> repeat(std::vector<uint8_t> head, uint8_t b, size_t n) {
    head.insert(head.end(), n, b);
    return head;
}

TEST(Unreduce, EscapesAndCopies) {
    struct Case {
        const char* what;
        uint32_t factor;
        std::initializer_list<uint8_t> bytes;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"144, 0 is one 144", 1, {'A', 144, 0, 'B'}, {'A', 144, 'B'}},
        {"144, 9, 0 repeats the last byte 12 times", 1, {'B', 144, 9, 0}, repeat({'B'}, 'B', 12)},
        {"a full length field takes an extra byte", 1, {'C', 144, 127, 255, 0}, repeat({'C'}, 'C', 385)},
        {"factor 4: length field 15 is full", 4, {'D', 144, 15, 1, 0}, repeat({'D'}, 'D', 19)},
        {"factor 2: distance from the high bits", 2, {'a', 'b', 'c', 144, 0x40 | 2, 2}, {'a', 'b', 'c', 0, 0, 0, 0, 0}},
        {"a copy before the start reads zeros", 3, {'E', 144, 1, 9}, {'E', 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unreduce(ReducedStream().plain(c.bytes).take(), c.factor), c.expected) << c.what;
}

TEST(Unreduce, LongestCopyOfEachFactor) {
    for (uint32_t factor = 1; factor <= 4; ++factor) {
        // 5,000 distinct-looking bytes, then the longest copy from the farthest distance.
        std::vector<uint8_t> expected;
        ReducedStream s;
        for (uint32_t i = 0; i < 5000; ++i) {
            const uint8_t b = static_cast<uint8_t>((i * 7 + i / 256) % 251);
            const uint8_t lit = b == 144 ? 145 : b;
            s.plain({lit});
            expected.push_back(lit);
        }
        s.plain({144, 255, 255, 255});  // every length and distance bit set
        const uint32_t length = (255u >> factor) + 3 + 255;
        const uint32_t distance = 256u << factor;
        for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
        EXPECT_EQ(unreduce(s.take(), factor), expected) << "factor " << factor;
    }
}

TEST(Unreduce, FollowerSets) {
    // Set of byte 0 = {X, Q, R}: two index bits. Y has no set, so its follower is
    // 8 plain bits with no flag bit in front.
    auto stream = [] { return ReducedStream({{0, {'X', 'Q', 'R'}}, {'X', {'Y'}}}); };
    EXPECT_EQ(unreduce(stream().bits(0, 1).bits(0, 2).bits(0, 1).bits(0, 1).plain({'Z', 'W'}).take(), 1, 4),
              methods_test::bytes_of("XYZW"));
    // Flag 1: a plain byte even though the set exists.
    EXPECT_EQ(unreduce(stream().bits(1, 1).plain({'K'}).plain({'L'}).take(), 1, 2), methods_test::bytes_of("KL"));
    // Index 2 of the 3-slot set; index 3 lies past the count and reads the cleared slot.
    EXPECT_EQ(unreduce(stream().bits(0, 1).bits(2, 2).take(), 1).at(0), 'R');
    EXPECT_EQ(unreduce(stream().bits(0, 1).bits(3, 2).take(), 1).at(0), 0);
}

TEST(Unreduce, SetCountAbove32IsBadData) {
    const auto s = run_method(Member{2, 0, ReducedStream({}, 33).plain({'A', 'B'}).take(), 2});
    EXPECT_EQ(s.bad_data, std::vector<bool>{true});  // a line end comes first
    EXPECT_TRUE(s.output.empty());
    EXPECT_EQ(s.flushes, 1);
    // 32 is still fine.
    std::vector<uint8_t> full(32);
    for (int32_t i = 0; i < 32; ++i) full[i] = static_cast<uint8_t>('a' + i);
    const auto ok = run_method(Member{2, 0, ReducedStream({{7, full}}).plain({'A'}).take(), 1});
    EXPECT_TRUE(ok.bad_data.empty());
    EXPECT_EQ(ok.output, methods_test::bytes_of("A"));
}

TEST(Unreduce, OutputIsCutAtTheUncompressedSize) {
    EXPECT_EQ(unreduce(ReducedStream().plain({'C', 144, 127, 255, 0}).take(), 1, 10).size(), 10u);
    // Data that ends early gives a short output.
    EXPECT_EQ(unreduce(ReducedStream().plain({'C', 'D'}).take(), 1, 10).size(), 2u);
}

}  // namespace
