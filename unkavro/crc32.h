// The CRC-32 of the ZIP format (reflected polynomial 0xEDB88320).
#pragma once

#include <array>
#include <cstdint>

namespace unkavro {

constexpr std::array<uint32_t, 256> make_crc32_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
inline constexpr std::array<uint32_t, 256> CRC32_TABLE = make_crc32_table();

// Chosen once at start-up: the unrolled 32-bit loop or the plain byte loop. Both
// give the same register.
void crc32_use_wide_form(bool wide);
uint32_t crc32_add_block(uint32_t crc, const uint8_t* bytes, uint32_t count);

inline uint32_t crc32_step(uint32_t crc, uint8_t byte) {
    return CRC32_TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace unkavro
