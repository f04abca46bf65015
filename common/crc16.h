// CRC-16 with the reflected polynomial 0xA001 (the ARC checksum): register starts
// at 0, no final inversion. Table-driven; crc16_update takes eight bytes per step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace common {

constexpr std::array<uint16_t, 256> make_crc16_table() {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>(0xA001u ^ (c >> 1)) : static_cast<uint16_t>(c >> 1);
        table[i] = c;
    }
    return table;
}
inline constexpr std::array<uint16_t, 256> CRC16_TABLE = make_crc16_table();

inline uint16_t crc16_step(uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>(CRC16_TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8));
}

// Adds count bytes to the register and returns it; start a new check with 0.
uint16_t crc16_update(uint16_t crc, const uint8_t* bytes, size_t count);

}  // namespace common
