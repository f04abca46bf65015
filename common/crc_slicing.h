// Reflected table-driven CRCs, eight bytes per step.
//
// slice[t][i] is the register change of byte i followed by t zero bytes, so eight
// independent look-ups replace eight dependent byte steps. The register (16 or 32
// bits) only reaches the first bytes of a step and is folded into them; the
// result equals the byte loop's register exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/endian.h"

namespace common {

template <typename Register>
using CrcSlices = std::array<std::array<Register, 256>, 8>;

template <typename Register>
constexpr CrcSlices<Register> make_crc_slices(const std::array<Register, 256>& table) {
    CrcSlices<Register> slice{};
    slice[0] = table;
    for (int t = 1; t < 8; ++t)
        for (uint32_t i = 0; i < 256; ++i)
            slice[t][i] = static_cast<Register>(table[slice[t - 1][i] & 0xFF] ^ (slice[t - 1][i] >> 8));
    return slice;
}

template <typename Register>
Register crc_update_sliced(const CrcSlices<Register>& slice, Register crc, const uint8_t* p, size_t count) {
    for (; count >= 8; count -= 8, p += 8) {
        const uint32_t lo = load_le32(p) ^ crc;
        const uint32_t hi = load_le32(p + 4);
        crc = static_cast<Register>(slice[7][lo & 0xFF] ^ slice[6][(lo >> 8) & 0xFF] ^ slice[5][(lo >> 16) & 0xFF] ^
                                    slice[4][lo >> 24] ^ slice[3][hi & 0xFF] ^ slice[2][(hi >> 8) & 0xFF] ^
                                    slice[1][(hi >> 16) & 0xFF] ^ slice[0][hi >> 24]);
    }
    for (; count > 0; --count) crc = static_cast<Register>(slice[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8));
    return crc;
}

}  // namespace common
