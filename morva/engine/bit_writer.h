// Most-significant-bit-first writer into the front's OutputWindow.
//
// Bits gather in a 64-bit accumulator and leave in 32-bit groups; the bytes go out in
// stream order, and whenever a stored byte brings the write pointer to the window's
// end the block-full callback runs at once, as if every byte were stored singly. At a
// block's end only whole 16-bit words are stored (sync_words), so the bytes counted
// for a progress report are exactly those of a 16-bit accumulator.
#pragma once

#include <cstdint>
#include <cstring>

#include "morva/engine/engine.h"

namespace morva::engine {

struct BitWriter {
    uint64_t bits;      // the low `count` bits are pending, oldest highest
    uint32_t count;     // 0 to 63
    uint8_t* ptr;       // write position in the front's block
    uint8_t* end;
    uint8_t* base;      // where counting of stored bytes restarts
    uint32_t* bytes_out;
    OutputWindow* window;
    uint16_t (*block_full)(void* context);
    void* context;
};

// Starts writing into window; a full block goes to the window's own callback.
void bit_writer_start(BitWriter& w, OutputWindow* window, uint32_t* bytes_out);
// The same, with a full block going to block_full(context).
void bit_writer_start(BitWriter& w, OutputWindow* window, uint32_t* bytes_out, uint16_t (*block_full)(void*),
                      void* context);
// Stores bytes one at a time, calling the block-full callback as they fill the block.
void store_bytes_slow(BitWriter& w, const uint8_t* bytes, uint32_t n);
// Stores all complete 16-bit words and brings bytes_out up to date.
void sync_words(BitWriter& w);
// Stores the last pending bits, padded with zero bits to a whole byte.
void flush_bits(BitWriter& w);

inline void store_group(BitWriter& w) {
    uint32_t group = static_cast<uint32_t>(w.bits >> (w.count - 32));
    w.count -= 32;
    uint32_t be = __builtin_bswap32(group);
    if (w.end - w.ptr > 4) {
        std::memcpy(w.ptr, &be, 4);
        w.ptr += 4;
    } else {
        store_bytes_slow(w, reinterpret_cast<const uint8_t*>(&be), 4);
    }
}

// n from 0 to 32, value below 2^n.
inline void put_bits(BitWriter& w, uint32_t value, uint32_t n) {
    w.bits = (w.bits << n) | value;
    w.count += n;
    if (w.count >= 32) store_group(w);
}

}  // namespace morva::engine
