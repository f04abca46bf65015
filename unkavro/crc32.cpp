// Table-driven CRC-32 over whole output blocks.
#include "unkavro/crc32.h"

namespace unkavro {

namespace {

bool wide_form = false;

// Derived tables for eight bytes per step: slice[t][i] is the register change of
// byte i followed by t zero bytes. Same value as the byte loop, far fewer
// dependent steps.
constexpr std::array<std::array<uint32_t, 256>, 8> make_slices() {
    std::array<std::array<uint32_t, 256>, 8> slice{};
    slice[0] = CRC32_TABLE;
    for (int t = 1; t < 8; ++t)
        for (uint32_t i = 0; i < 256; ++i)
            slice[t][i] = CRC32_TABLE[slice[t - 1][i] & 0xFF] ^ (slice[t - 1][i] >> 8);
    return slice;
}
constexpr auto SLICE = make_slices();

inline uint32_t load_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t add_wide(uint32_t crc, const uint8_t* p, uint32_t count) {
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

// The register in two 16-bit halves, as a processor without 32-bit registers keeps it.
uint32_t add_halves(uint32_t crc, const uint8_t* p, uint32_t count) {
    uint16_t low = static_cast<uint16_t>(crc);
    uint16_t high = static_cast<uint16_t>(crc >> 16);
    for (; count > 0; --count) {
        const uint32_t entry = CRC32_TABLE[(low ^ *p++) & 0xFF];
        const uint16_t new_low = static_cast<uint16_t>((entry & 0xFFFF) ^ ((low >> 8) | ((high & 0xFF) << 8)));
        const uint16_t new_high = static_cast<uint16_t>((entry >> 16) ^ (high >> 8));
        low = new_low;
        high = new_high;
    }
    return static_cast<uint32_t>(high) << 16 | low;
}

}  // namespace

void crc32_use_wide_form(bool wide) { wide_form = wide; }

uint32_t crc32_add_block(uint32_t crc, const uint8_t* bytes, uint32_t count) {
    return wide_form ? add_wide(crc, bytes, count) : add_halves(crc, bytes, count);
}

}  // namespace unkavro
