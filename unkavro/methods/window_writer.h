// Output through the sliding window for the methods that copy from history.
//
// The first `history` bytes of the window hold the previous output (zeros when the
// member starts); new bytes go from there on. When the write position reaches the
// turn mark the new bytes are passed on and the last `history` bytes, with whatever
// a copy wrote past the mark, move to the front. A copy is at most 385 bytes and
// reaches back at most `history` bytes, so it always stays inside the window.
//
// The write position lives in the caller's hot loop as a plain local; this class
// only does the set-up, the turn and the end.
#pragma once

#include <cstdint>
#include <cstring>

#include "unkavro/methods/bit_reader.h"
#include "unkavro/methods/member_io.h"

namespace unkavro {

class WindowWriter {
public:
    WindowWriter(MemberStream& io, uint32_t history) : io_(io), history_(history) {
        std::memset(io_.window().data, 0, history_);
    }

    uint8_t* base() { return io_.window().data; }
    uint32_t start() const { return history_; }

    // Passes on a full window and moves the history down; returns the new write
    // position. `more` turns false once the uncompressed size has been reached,
    // as nothing more could be written.
    uint32_t turn(uint32_t pos, bool& more) {
        uint8_t* data = base();
        const uint32_t span = WINDOW_TURN - history_;
        io_.emit_window(data + history_, span);
        std::memmove(data, data + span, history_ + WINDOW_MARGIN);
        more = io_.emitted < io_.expected_size;
        return pos - span;
    }

    // Passes on what is left and flushes the output.
    void finish(uint32_t pos) {
        io_.emit_window(base() + history_, pos - history_);
        io_.flush_output();
    }

private:
    MemberStream& io_;
    uint32_t history_;
};

// Copies `length` (<= 385) bytes from `distance` (1..history) back to dst, byte by
// byte in effect, so an overlapping copy repeats what it has just written.
UNKAVRO_INLINE void window_copy(uint8_t* dst, uint32_t distance, uint32_t length) {
    const uint8_t* src = dst - distance;
    if (distance >= 8) {
        uint32_t i = 0;
        for (; i + 8 <= length; i += 8) std::memcpy(dst + i, src + i, 8);
        for (; i < length; ++i) dst[i] = src[i];
    } else if (distance == 1) {
        std::memset(dst, *src, length);
    } else {
        for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];
    }
}

}  // namespace unkavro
