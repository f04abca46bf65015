/*
 * Neither checksum uses a table: each byte is XORed into the low end of a register, which then
 * shifts right eight times, and the polynomial goes in whenever a one falls out.
 */
#include "tests/support/checksums.h"

namespace test_support {

uint32_t crc32_byte(uint32_t crc, uint8_t byte) {
    crc ^= byte;
    // 0 minus the low bit is either all ones or zero, so the mask stands in for a branch.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    return crc;
}

uint32_t crc32_of(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = crc32_byte(crc, p[i]);
    return ~crc;
}

uint16_t crc16_of(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>(crc ^ p[i]);
        for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1);
    }
    return crc;
}

}  // namespace test_support
