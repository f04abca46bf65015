// Slow paths of the bit writer: block changes of the output window and the last bits.
#include "morva/engine/bit_writer.h"

#include "morva/engine/run_stop.h"

namespace morva::engine {

namespace {

// Stored bytes go straight into the window's block, and the totals are brought up to date by
// adding the distance from base to ptr. Each such addition is followed by moving base, so no byte
// is counted twice.
uint16_t window_block_full(void* window) { return static_cast<OutputWindow*>(window)->block_full(); }

}  // namespace

void bit_writer_start(BitWriter& w, OutputWindow* window, uint32_t* bytes_out) {
    bit_writer_start(w, window, bytes_out, &window_block_full, window);
}

void bit_writer_start(BitWriter& w, OutputWindow* window, uint32_t* bytes_out, uint16_t (*block_full)(void*),
                      void* context) {
    w.block_full = block_full;
    w.context = context;
    w.bits = 0;
    w.count = 0;
    w.window = window;
    w.ptr = window->write_ptr;
    w.end = window->end_ptr;
    w.base = w.ptr;
    w.bytes_out = bytes_out;
}

void store_bytes_slow(BitWriter& w, const uint8_t* bytes, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        *w.ptr++ = bytes[i];
        if (w.ptr != w.end) continue;
        *w.bytes_out += static_cast<uint32_t>(w.ptr - w.base);
        // The callback finds the write position and total current, and may set new pointers, which
        // are loaded afterwards.
        w.window->write_ptr = w.ptr;
        uint16_t answer = w.block_full(w.context);
        if (answer == CALLBACK_ABORT) stop_run(RESULT_ABORTED);
        w.ptr = w.window->write_ptr;
        w.end = w.window->end_ptr;
        w.base = w.ptr;
    }
}

void sync_words(BitWriter& w) {
    while (w.count >= 16) {
        // With 20 bits pending, bits 19 to 12 and 11 to 4 go out and 4 stay.
        uint8_t word[2] = {static_cast<uint8_t>(w.bits >> (w.count - 8)),
                           static_cast<uint8_t>(w.bits >> (w.count - 16))};
        w.count -= 16;
        store_bytes_slow(w, word, 2);
    }
    *w.bytes_out += static_cast<uint32_t>(w.ptr - w.base);
    w.base = w.ptr;
    w.window->write_ptr = w.ptr;
}

void flush_bits(BitWriter& w) {
    sync_words(w);
    if (w.count > 0) {
        // At most 15 bits are left after sync_words. The mask removes stored bits still in the
        // accumulator: 10110 becomes 0xB000, and only the byte 0xB0 is stored.
        uint32_t padded = static_cast<uint32_t>(w.bits << (16 - w.count)) & 0xFFFF;
        uint8_t word[2] = {static_cast<uint8_t>(padded >> 8), static_cast<uint8_t>(padded)};
        store_bytes_slow(w, word, w.count > 8 ? 2 : 1);
        w.count = 0;
    }
    *w.bytes_out += static_cast<uint32_t>(w.ptr - w.base);
    w.base = w.ptr;
    w.window->write_ptr = w.ptr;
}

}  // namespace morva::engine
