// Eight bytes per step, as for the CRC-32: slice[t][i] is the register change of
// byte i followed by t zero bytes. The 16-bit register only reaches the first two
// bytes of a step, so it is folded into them and eight independent look-ups
// replace eight dependent byte steps.
#include "common/crc16.h"

#include "common/endian.h"

namespace common {

namespace {

using Slices = std::array<std::array<uint16_t, 256>, 8>;

constexpr Slices make_slices() {
    Slices slice{};
    slice[0] = CRC16_TABLE;
    for (int t = 1; t < 8; ++t)
        for (uint32_t i = 0; i < 256; ++i)
            slice[t][i] = static_cast<uint16_t>(CRC16_TABLE[slice[t - 1][i] & 0xFF] ^ (slice[t - 1][i] >> 8));
    return slice;
}
constexpr Slices SLICE = make_slices();

}  // namespace

uint16_t crc16_update(uint16_t crc, const uint8_t* p, size_t count) {
    for (; count >= 8; count -= 8, p += 8) {
        const uint32_t lo = load_le32(p) ^ crc;
        const uint32_t hi = load_le32(p + 4);
        crc = static_cast<uint16_t>(SLICE[7][lo & 0xFF] ^ SLICE[6][(lo >> 8) & 0xFF] ^ SLICE[5][(lo >> 16) & 0xFF] ^
                                    SLICE[4][lo >> 24] ^ SLICE[3][hi & 0xFF] ^ SLICE[2][(hi >> 8) & 0xFF] ^
                                    SLICE[1][(hi >> 16) & 0xFF] ^ SLICE[0][hi >> 24]);
    }
    for (; count > 0; --count) crc = crc16_step(crc, *p++);
    return crc;
}

}  // namespace common
