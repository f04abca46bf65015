// Least-significant-bit-first bit writer for building compressed test streams.
#pragma once

#include <cstdint>
#include <vector>

namespace zipfix {

class BitWriter {
public:
    // Appends the low `count` bits of `value`, lowest bit first.
    void put(uint32_t value, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            if (used_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (1u << used_));
            used_ = (used_ + 1) & 7;
        }
    }
    // Appends the top `count` bits of a code, first bit first.
    void put_code_msb_first(uint32_t code, uint32_t count) {
        for (uint32_t i = count; i-- > 0;) put((code >> i) & 1, 1);
    }
    void put_byte(uint8_t b) { put(b, 8); }

    uint64_t bit_count() const { return bytes_.size() * 8 - (used_ == 0 ? 0 : 8 - used_); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    uint32_t used_ = 0;  // bits used in the last byte, 0 when it is full
};

}  // namespace zipfix
