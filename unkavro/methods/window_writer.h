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

    // The write position at which the decoding loop must call advance(): the turn
    // mark, or where the member's uncompressed size ends if that comes first.
    uint32_t limit() const {
        const uint64_t end = static_cast<uint64_t>(history_) + (io_.expected_size - io_.emitted);
        return end < WINDOW_TURN ? static_cast<uint32_t>(end) : WINDOW_TURN;
    }

    // At the limit: false when the uncompressed size has been reached (decoding
    // ends); otherwise passes on a full window, moves the history down and sets
    // the new write position and limit.
    bool advance(uint32_t& pos, uint32_t& limit_pos) {
        if (pos - history_ >= io_.expected_size - io_.emitted) return false;
        uint8_t* data = base();
        const uint32_t span = WINDOW_TURN - history_;
        io_.emit_output(data + history_, span);
        std::memmove(data, data + span, history_ + WINDOW_MARGIN);
        pos -= span;
        limit_pos = limit();
        return true;
    }

    // Passes on what is left, checks that the data ended where decoding did, and
    // flushes the output.
    void finish(uint32_t pos, const BitReader& bits) {
        io_.emit_output(base() + history_, pos - history_);
        if (!bits.data_ended_here()) io_.damaged = true;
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
