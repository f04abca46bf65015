// Output through the sliding window for the methods that copy from history.
//
// The first `history` bytes of the window hold the previous output (zeros when the
// member starts); new bytes go from there on. When the write position reaches the
// turn mark the new bytes are passed on and the last `history` bytes, with whatever
// a copy wrote past the mark, move to the front. A copy is at most 385 bytes and
// reaches back at most `history` bytes, so it always stays inside the window.
#pragma once

#include <cstdint>
#include <cstring>

#include "unkavro/methods/member_io.h"

namespace unkavro {

class WindowWriter {
public:
    static constexpr uint32_t MAX_COPY = WINDOW_MARGIN - 1;

    WindowWriter(MemberStream& io, uint32_t history)
        : io_(io), data_(io.window().data), history_(history), pos_(history) {
        std::memset(data_, 0, history_);
    }

    bool full() const { return pos_ >= WINDOW_TURN; }

    void put(uint8_t byte) { data_[pos_++] = byte; }

    // Copies `length` (<= MAX_COPY) bytes from `distance` (1..history) back, byte
    // by byte in effect, so an overlapping copy repeats what it has just written.
    void copy(uint32_t distance, uint32_t length) {
        uint8_t* dst = data_ + pos_;
        const uint8_t* src = dst - distance;
        pos_ += length;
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

    // Passes on a full window and moves the history down. Returns false when the
    // member's uncompressed size has been reached, as nothing more can be written.
    bool turn() {
        const uint32_t span = WINDOW_TURN - history_;
        io_.emit_window(data_ + history_, span);
        std::memmove(data_, data_ + span, history_ + WINDOW_MARGIN);
        pos_ -= span;
        return io_.emitted < io_.expected_size;
    }

    // Passes on what is left and flushes the output.
    void finish() {
        io_.emit_window(data_ + history_, pos_ - history_);
        io_.flush_output();
    }

private:
    MemberStream& io_;
    uint8_t* data_;
    uint32_t history_;
    uint32_t pos_;
};

}  // namespace unkavro
