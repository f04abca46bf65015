// Reference checksums for test data, computed bit by bit from their definitions,
// so that they check the programs' table-driven ones instead of repeating them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// CRC-32 (reflected 0xEDB88320): one byte into the raw register, no inversion.
uint32_t crc32_byte(uint32_t crc, uint8_t byte);
// The finished CRC-32 of the ZIP and MRV formats (register from 0xFFFFFFFF, inverted).
uint32_t crc32_of(const void* data, size_t size);
inline uint32_t crc32_of(const std::string& data) { return crc32_of(data.data(), data.size()); }
inline uint32_t crc32_of(const std::vector<uint8_t>& data) { return crc32_of(data.data(), data.size()); }

// CRC-16 of the ARC format (reflected 0xA001, from 0, not inverted).
uint16_t crc16_of(const void* data, size_t size);
inline uint16_t crc16_of(const std::string& data) { return crc16_of(data.data(), data.size()); }

}  // namespace test_support
