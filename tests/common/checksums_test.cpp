// The checksums and byte-order helpers against published check values and against
// their plain definitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/crc16.h"
#include "common/crc32.h"
#include "common/endian.h"

namespace {

// Nine ASCII digits are the customary input for a CRC check value. Callers pass the length
// themselves, so the terminating zero never enters a checksum.
const uint8_t* digits() { return reinterpret_cast<const uint8_t*>("123456789"); }

// The seed is fixed, so a failure repeats with the same bytes. Bits 16 to 23 are taken because the
// low bits of such a generator have very short periods.
std::vector<uint8_t> noise(size_t size) {
    std::vector<uint8_t> data(size);
    uint32_t x = 12345;
    for (auto& b : data) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    return data;
}

TEST(Crc32, EightByteStepsGiveTheByteLoopRegister) {
    // Every start alignment and every tail length the eight-byte steps leave.
    const std::vector<uint8_t> data = noise(64);
    for (size_t start = 0; start < 8; ++start) {
        // The bound keeps start + n inside the 64 bytes: start 7 still reaches length 33, which is
        // four whole steps and a tail of one.
        for (size_t n = 0; n + start <= 40; ++n) {
            uint32_t expected = 0xFFFFFFFFu;
            for (size_t i = 0; i < n; ++i) expected = common::crc32_step(expected, data[start + i]);
            EXPECT_EQ(common::crc32_update(0xFFFFFFFFu, data.data() + start, n), expected)
                << "start " << start << " length " << n;
        }
    }
}

TEST(Crc16, EightByteStepsGiveTheByteLoopRegister) {
    const std::vector<uint8_t> data = noise(64);
    for (size_t start = 0; start < 8; ++start) {
        for (size_t n = 0; n + start <= 40; ++n) {
            // A start value other than zero shows that the incoming register is carried into the
            // first eight-byte step.
            uint16_t expected = 0x1234;
            for (size_t i = 0; i < n; ++i) expected = common::crc16_step(expected, data[start + i]);
            EXPECT_EQ(common::crc16_update(0x1234, data.data() + start, n), expected)
                << "start " << start << " length " << n;
        }
    }
}

TEST(Crc32, CheckValueAndPieces) {
    // The function returns the bare register, so the final inversion is left to the caller.
    EXPECT_EQ(~common::crc32_update(0xFFFFFFFFu, digits(), 9), 0xCBF43926u);
    // Updating in pieces gives the register of one update over the whole.
    const std::vector<uint8_t> data = noise(1000);
    const uint32_t whole = common::crc32_update(0xFFFFFFFFu, data.data(), data.size());
    // 333 is 41 steps of eight and a tail of five, so the second piece starts in the middle of a
    // step.
    const uint32_t first = common::crc32_update(0xFFFFFFFFu, data.data(), 333);
    EXPECT_EQ(common::crc32_update(first, data.data() + 333, data.size() - 333), whole);
}

TEST(Crc16, CheckValueEmptyAndPieces) {
    EXPECT_EQ(common::crc16_update(0, digits(), 9), 0xBB3Du);
    EXPECT_EQ(common::crc16_update(0, digits(), 0), 0u);
    EXPECT_EQ(common::crc16_update(common::crc16_update(0, digits(), 4), digits() + 4, 5), 0xBB3Du);
    // The table against the bitwise definition.
    for (uint32_t i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i);
        // The low bit is shifted out first, with 0xA001 as the reflected polynomial: entry 1 goes
        // 0xA001, 0xF001 and so on to 0xC0C1.
        for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 1) ? (c >> 1) ^ 0xA001u : c >> 1);
        ASSERT_EQ(common::CRC16_TABLE[i], c) << i;
    }
}

TEST(Endian, LoadsAndStoresAreLittleEndianAtAnyOffset) {
    uint8_t bytes[7] = {};
    common::store_le32(bytes + 1, 0x89ABCDEFu);
    common::store_le16(bytes + 5, 0xFE01u);
    const uint8_t expected[7] = {0x00, 0xEF, 0xCD, 0xAB, 0x89, 0x01, 0xFE};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    EXPECT_EQ(common::load_le32(bytes + 1), 0x89ABCDEFu);
    EXPECT_EQ(common::load_le16(bytes + 5), 0xFE01u);
    // This load straddles the two stored values: 0x89 is the last byte of the first and 0x01 the
    // first byte of the second.
    EXPECT_EQ(common::load_le16(bytes + 4), 0x0189u);
}

}  // namespace
