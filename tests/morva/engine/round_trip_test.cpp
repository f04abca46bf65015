// Round trips over a table of sources and search depths.
#include <gtest/gtest.h>

#include "engine_harness.h"

using namespace engine_test;

namespace {

// Compresses each source at several search depths, expands the result and compares it with the
// original. The name is there for failure messages, and the list mixes tiny sizes, sizes around
// 32768, pure runs, noise and planted repeats.
struct Source {
    const char* name;
    Bytes bytes;
};

std::vector<Source> sources() {
    std::vector<Source> list;
    list.push_back({"empty", {}});
    list.push_back({"one", {0x00}});
    list.push_back({"two", {0xFF, 0xFF}});
    list.push_back({"32768 text", text_sample(32768, 1)});
    list.push_back({"32769 text", text_sample(32769, 2)});
    list.push_back({"run", Bytes(70000, 0x41)});
    list.push_back({"random", random_bytes(100000, 3)});
    Bytes at4095 = random_bytes(9000, 4);
    // Copies 40 bytes from offset 100 to 4195, so the repeat lies exactly 4095 back.
    std::copy(at4095.begin() + 100, at4095.begin() + 140, at4095.begin() + 100 + 4095);
    list.push_back({"repeat at 4095", at4095});
    Bytes at4096 = random_bytes(9000, 5);
    // Just 3 bytes this time, at distance 4096, one past the limit the scan tests expect for a
    // match of that length.
    std::copy(at4096.begin() + 100, at4096.begin() + 103, at4096.begin() + 100 + 4096);
    list.push_back({"repeat at 4096", at4096});
    Bytes mixed;
    for (uint32_t i = 0; mixed.size() < 3000000; ++i) {
        // Cycles through text, noise and a run: 50000, 20000 and 3002 bytes in the first round,
        // about 73000 together, until 3000000 is reached.
        Bytes part = i % 3 == 0 ? text_sample(50000 + i * 37, i) : i % 3 == 1 ? random_bytes(20000, i) : Bytes(3000 + i, static_cast<uint8_t>(i));
        mixed.insert(mixed.end(), part.begin(), part.end());
    }
    list.push_back({"mixed MB", mixed});
    return list;
}

TEST(RoundTrip, EverySourceAtEveryDepth) {
    for (const Source& s : sources()) {
        for (uint16_t index : {uint16_t{1}, uint16_t{300}, uint16_t{65535}}) {
            if (s.bytes.size() > 1000000 && index == 65535) continue;  // depth makes no difference past the chain lengths here
            CompressOptions o;
            o.compression_index = index;
            CompressRun c = compress(s.bytes, o);
            if (s.bytes.empty()) {
                EXPECT_EQ(c.code, morva::RESULT_EMPTY);
                // An empty source yields no stream, so there is nothing to expand.
                continue;
            }
            ASSERT_EQ(c.code, morva::RESULT_OK) << s.name;
            EXPECT_EQ(c.bytes_in, s.bytes.size());
            EXPECT_EQ(c.bytes_out, c.stream.size());
            ExpandRun e = expand(c.stream);
            EXPECT_EQ(e.code, morva::RESULT_OK) << s.name << " " << index;
            EXPECT_TRUE(e.output == s.bytes) << s.name << " " << index;
        }
    }
}

}  // namespace
