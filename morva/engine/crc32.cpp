// CRC-32 with the reflected polynomial 0xEDB88320, nothing inverted inside. The table
// is built once per run; updates run eight bytes per step over derived tables, which
// gives the same value as the byte-at-a-time definition.
#include <bit>
#include <cstring>

#include "morva/engine/engine.h"

namespace morva {

static_assert(std::endian::native == std::endian::little, "the word loads below assume a little-endian host");
namespace {

uint32_t crc_tables[8][256];

}  // namespace

void crc32_build_table() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
        crc_tables[0][i] = v;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (int t = 1; t < 8; ++t)
            crc_tables[t][i] = crc_tables[0][crc_tables[t - 1][i] & 0xFF] ^ (crc_tables[t - 1][i] >> 8);
}

uint32_t crc32_update(uint32_t crc, uint16_t length, const uint8_t* bytes) {
    uint32_t n = length;
    while (n >= 8) {
        uint32_t lo;
        uint32_t hi;
        std::memcpy(&lo, bytes, 4);
        std::memcpy(&hi, bytes + 4, 4);
        lo ^= crc;  // little-endian host assumed: byte 0 is the low byte
        crc = crc_tables[7][lo & 0xFF] ^ crc_tables[6][(lo >> 8) & 0xFF] ^
              crc_tables[5][(lo >> 16) & 0xFF] ^ crc_tables[4][lo >> 24] ^
              crc_tables[3][hi & 0xFF] ^ crc_tables[2][(hi >> 8) & 0xFF] ^
              crc_tables[1][(hi >> 16) & 0xFF] ^ crc_tables[0][hi >> 24];
        bytes += 8;
        n -= 8;
    }
    while (n-- > 0) crc = crc_tables[0][(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace morva
