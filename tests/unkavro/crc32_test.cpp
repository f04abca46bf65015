// The wide CRC-32 loop must give the byte loop's register for every length and
// alignment, including the tails that the eight-byte steps leave.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "unkavro/crc32.h"

namespace {

uint32_t byte_loop(uint32_t crc, const uint8_t* p, uint32_t n) {
    while (n-- > 0) crc = unkavro::crc32_step(crc, *p++);
    return crc;
}

TEST(Crc32, WideAndHalvesFormsAgreeWithTheByteLoop) {
    std::vector<uint8_t> data(300);
    uint32_t x = 12345;
    for (auto& b : data) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    for (bool wide : {true, false}) {
        for (uint32_t start = 0; start < 8; ++start)
            for (uint32_t n = 0; n + start <= 40; ++n)
                EXPECT_EQ(unkavro::crc32_add_block(wide, 0xFFFFFFFFu, data.data() + start, n),
                          byte_loop(0xFFFFFFFFu, data.data() + start, n))
                    << "wide " << wide << " start " << start << " length " << n;
    }
    // The published check value of "123456789".
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(~unkavro::crc32_add_block(true, 0xFFFFFFFFu, digits, 9), 0xCBF43926u);
}

}  // namespace
