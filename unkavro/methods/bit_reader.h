// Least-significant-bit-first reader over a member's staged input.
//
// The reader keeps up to 64 bits in a register and refills it from the staging
// buffer, eight bytes at a time when the buffer holds that many, so a method pays
// for a refill once per token instead of once per byte. Past the end of the data
// it reads zero bits; bits() then goes to zero or below, which is how a method
// learns that the compressed data is used up.
//
// It is a small value type: hot loops copy it into a local and, since every
// member is inlined, the compiler keeps its fields in registers even while the
// loop stores bytes through pointers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "unkavro/methods/member_io.h"

#define UNKAVRO_INLINE [[gnu::always_inline]] inline

namespace unkavro {

class BitReader {
public:
    // After refill() at least this many bits are held, unless the input has ended.
    static constexpr int32_t REFILL_GUARANTEED_BITS = 57;

    explicit BitReader(MemberStream& io) : io_(&io) {}

    UNKAVRO_INLINE void refill() {
        if (bits_ >= REFILL_GUARANTEED_BITS || ended_) return;
        Staging& s = io_->staging();
        while (bits_ < REFILL_GUARANTEED_BITS) {
            if (s.pos == s.count && io_->fill_input() == 0) {
                ended_ = true;
                return;
            }
            if (s.count - s.pos >= 8) {
                // Whole bytes that fit go in; the bits of the next byte that also
                // land in the register are its true bits, ORed in again later.
                buf_ |= load_le64(s.data + s.pos) << bits_;
                const int32_t take = (63 - bits_) >> 3;
                s.pos = static_cast<uint16_t>(s.pos + take);
                bits_ += take * 8;
                return;
            }
            buf_ |= static_cast<uint64_t>(s.data[s.pos++]) << bits_;
            bits_ += 8;
        }
    }

    // Valid bits held; zero or less once the data is used up.
    UNKAVRO_INLINE int32_t bits() const { return bits_; }

    // Where a method stops, whether its data ended there: no bits were taken from
    // past the end, and no whole byte is left undecoded (a writer leaves only the
    // padding of its last byte).
    bool data_ended_here() const {
        if (bits_ < 0 || bits_ >= 8) return false;
        const Staging& s = io_->staging();
        return s.pos == s.count && !io_->input_remains();
    }

    UNKAVRO_INLINE uint32_t peek(uint32_t n) const {
        return static_cast<uint32_t>(buf_ & ((uint64_t{1} << n) - 1));
    }
    UNKAVRO_INLINE void consume(uint32_t n) {
        buf_ >>= n;
        bits_ -= static_cast<int32_t>(n);
    }
    UNKAVRO_INLINE uint32_t take(uint32_t n) {
        const uint32_t v = peek(n);
        consume(n);
        return v;
    }

private:
    UNKAVRO_INLINE static uint64_t load_le64(const uint8_t* p) {
        if constexpr (std::endian::native == std::endian::little) {
            uint64_t v;
            std::memcpy(&v, p, sizeof v);  // one unaligned load
            return v;
        } else {
            uint64_t v = 0;
            for (int32_t i = 7; i >= 0; --i) v = (v << 8) | p[i];
            return v;
        }
    }

    MemberStream* io_;
    uint64_t buf_ = 0;
    int32_t bits_ = 0;
    bool ended_ = false;
};

}  // namespace unkavro
