// CRC-32 with the reflected polynomial 0xEDB88320 (the ZIP and MRV checksum).
//
// The functions work on the raw register: nothing is inverted inside, so a caller
// starts with 0xFFFFFFFF and inverts the result when its format asks for it.
// crc32_update runs eight bytes per step over derived tables; it gives exactly the
// register of the byte loop crc32_step, which stays for callers that see one byte
// at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace common {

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

inline uint32_t crc32_step(uint32_t crc, uint8_t byte) {
    return CRC32_TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count);

}  // namespace common
