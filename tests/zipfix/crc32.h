// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320), for test data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zipfix {

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace zipfix
