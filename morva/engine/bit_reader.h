// Most-significant-bit-first reader over the front's InputWindow.
//
// A 64-bit buffer holds the next `count` bits at its top. While the window holds at
// least 8 more bytes, one unaligned load tops the buffer up to 56 bits or more; near
// the window's end bytes are taken one at a time, and when a taken byte brings the
// read pointer to the end pointer, refill runs at once. A refill that brings nothing
// ends the input: from then on the reader supplies zero bits, and consuming any of
// them marks the stream as damaged, so a damaged stream never reads outside its input.
#pragma once

#include <cstdint>
#include <cstring>

#include "morva/engine/engine.h"

namespace morva::engine {

struct BitReader {
    uint64_t bits;   // next bits at the top; below `count` only bits of the next input byte
    uint32_t count;  // valid bits, 0 to 63
    const uint8_t* ptr;
    const uint8_t* end;
    InputWindow* input;
    uint16_t (*refill)(void* context);
    void* context;
    uint32_t phantom;  // zero bytes supplied after the input ended
    bool ended;
};

// Calls refill once and starts reading; refills go to the window's own callback.
void bit_reader_start(BitReader& r, InputWindow* input);
// The same, with refills going to refill(context).
void bit_reader_start(BitReader& r, InputWindow* input, uint16_t (*refill)(void*), void* context);
// Takes bytes singly until at least 56 bits are held.
void refill_bits_slow(BitReader& r);
// Damage if any bit past the end of the input was consumed.
void check_inside_input(const BitReader& r);

inline void refill_bits(BitReader& r) {
    if (r.end - r.ptr >= 8) {
        uint64_t word;
        std::memcpy(&word, r.ptr, 8);
        r.bits |= __builtin_bswap64(word) >> r.count;
        r.ptr += (63 - r.count) >> 3;
        r.count |= 56;
    } else {
        refill_bits_slow(r);
    }
}

// n from 0 to 32; needs count >= n.
inline uint32_t peek_bits(const BitReader& r, uint32_t n) { return static_cast<uint32_t>((r.bits >> 1) >> (63 - n)); }
inline void skip_bits(BitReader& r, uint32_t n) {
    r.bits <<= n;
    r.count -= n;
}
inline uint32_t take_bits(BitReader& r, uint32_t n) {
    uint32_t v = peek_bits(r, n);
    skip_bits(r, n);
    return v;
}
// Refills first; n up to 32.
inline uint32_t get_bits(BitReader& r, uint32_t n) {
    if (r.count < n) refill_bits(r);
    return take_bits(r, n);
}

// The small number: 3 bits, and from 7 on as many zero bits as it exceeds 7, then a
// one. Saturates at 0xFFFF.
uint32_t get_small_number(BitReader& r);

}  // namespace morva::engine
