// The CRC-32 forms the processor test chooses between.
#include "unkavro/crc32.h"

namespace unkavro {

namespace {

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

uint32_t crc32_add_block(bool wide_form, uint32_t crc, const uint8_t* bytes, uint32_t count) {
    return wide_form ? common::crc32_update(crc, bytes, count) : add_halves(crc, bytes, count);
}

}  // namespace unkavro
