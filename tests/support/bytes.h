// Little-endian fields for the archive builders of the tests: appended to a byte
// string or vector, and read back.
#pragma once

#include <cstdint>

namespace test_support {

template <typename Bytes>
void put16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<typename Bytes::value_type>(value & 0xFF));
    out.push_back(static_cast<typename Bytes::value_type>((value >> 8) & 0xFF));
}

template <typename Bytes>
void put32(Bytes& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) { return static_cast<uint32_t>(get16(p)) | static_cast<uint32_t>(get16(p + 2)) << 16; }

}  // namespace test_support
