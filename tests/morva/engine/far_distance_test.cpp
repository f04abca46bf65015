// A far distance class whose code is long enough and numerically high enough that the
// code and its 13 extra bits together are wider than 16 bits: most matches are very
// near, a quarter of the code space goes to sixteen middle classes, and the farthest
// class is used now and then. Built from random bytes so that every match is one the
// source put there on purpose.
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "morva/engine/stream_format.h"

using namespace engine_test;

namespace {

Bytes mostly_near_matches() {
    Bytes out = random_bytes(33000, 11);
    const Bytes noise = random_bytes(600000, 12);
    size_t n = 0;
    auto next = [&] { return noise[n++ % noise.size()]; };
    while (out.size() < 400000) {
        uint32_t r = next() | static_cast<uint32_t>(next()) << 8;
        size_t back;
        if (r % 100 < 62) {
            back = 1 + r / 100 % 6;
        } else if (r % 100 < 94) {
            back = 1 + morva::engine::CLASS_BASE[5 + r / 100 % 16];
        } else {
            back = 24600 + r % 8000;
        }
        for (int i = 0; i < 5; ++i) out.push_back(out[out.size() - back]);
        out.push_back(next());
        out.push_back(next());
    }
    return out;
}

TEST(FarDistance, WideFarCodesRoundTrip) {
    const Bytes source = mostly_near_matches();
    for (uint16_t index : {uint16_t{1}, uint16_t{300}}) {
        CompressOptions o;
        o.compression_index = index;
        CompressRun c = compress(source, o);
        ASSERT_EQ(c.code, morva::RESULT_OK);
        ExpandRun e = expand(c.stream);
        EXPECT_EQ(e.code, morva::RESULT_OK) << index;
        EXPECT_TRUE(e.output == source) << index;
    }
}

}  // namespace
