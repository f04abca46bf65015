// Eight bytes per step: slice[t][i] is the register change of byte i followed by t
// zero bytes, so eight table look-ups replace eight dependent byte steps.
#include "common/crc32.h"

#include "common/endian.h"

namespace common {

namespace {

using Slices = std::array<std::array<uint32_t, 256>, 8>;

constexpr Slices make_slices() {
    Slices slice{};
    slice[0] = CRC32_TABLE;
    for (int t = 1; t < 8; ++t)
        for (uint32_t i = 0; i < 256; ++i)
            slice[t][i] = CRC32_TABLE[slice[t - 1][i] & 0xFF] ^ (slice[t - 1][i] >> 8);
    return slice;
}
constexpr Slices SLICE = make_slices();

}  // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t* p, size_t count) {
    for (; count >= 8; count -= 8, p += 8) {
        const uint32_t lo = load_le32(p) ^ crc;
        const uint32_t hi = load_le32(p + 4);
        crc = SLICE[7][lo & 0xFF] ^ SLICE[6][(lo >> 8) & 0xFF] ^ SLICE[5][(lo >> 16) & 0xFF] ^
              SLICE[4][lo >> 24] ^ SLICE[3][hi & 0xFF] ^ SLICE[2][(hi >> 8) & 0xFF] ^
              SLICE[1][(hi >> 16) & 0xFF] ^ SLICE[0][hi >> 24];
    }
    for (; count > 0; --count) crc = crc32_step(crc, *p++);
    return crc;
}

}  // namespace common
