/*
 * Run-length coding as a small state machine: pack turns input into chunks and leaves a run in
 * progress in state_, where the next call picks it up, and close writes what is still held back.
 * Both add their output to counts_, which reset leaves alone. A stream needs its pack calls in
 * input order, then one close.
 */
#include "brenk/coders/packer.h"

#include <cstring>

namespace brenk {

void Packer::clear_counts() { std::memset(counts_, 0, sizeof counts_); }

std::size_t Packer::pack(const std::uint8_t* in, std::size_t count, std::uint8_t* chunk,
                         std::size_t* taken) {
    // Hot state in locals; written back once at the end.
    std::uint8_t last = state_.last_byte;
    bool have_last = state_.have_last;
    std::uint32_t run = state_.run_state;
    std::uint32_t* const counts = counts_;
    std::size_t out = 0;
    std::size_t i = 0;

    auto put = [&](std::uint8_t b) {
        chunk[out++] = b;
        ++counts[b];
    };
    // A run of n equal bytes ends; its first byte is already out.
    auto end_run = [&](std::uint32_t n) {
        // A run of five costs four more bytes, a run of six only the marker and the count. With
        // out at 1535 those four copies end at 1539, exactly CHUNK_ROOM.
        if (n < 6) {
            for (std::uint32_t k = 1; k < n; ++k) put(last);
        } else {
            put(RUN_MARKER);
            put(static_cast<std::uint8_t>(n));
        }
        // The next byte goes out as a literal even if it equals last, so a new run has its own
        // first byte in front of its marker.
        have_last = false;
        run = 0;
    };

    while (i < count && out < CHUNK_LIMIT) {
        const std::uint8_t b = in[i];
        if (run >= 4) {
            if (b == last) {
                ++i;
                // The count must fit one byte, so a run is cut at 255 bytes; run is then 256, one
                // more than the bytes seen.
                if (++run == 256) end_run(255);
            } else {
                // b is not consumed: the next round meets it with run at 0, where it may be a
                // marker or a new first byte.
                end_run(run - 1);
            }
            continue;
        }
        if (run == 3) {
            if (b == last) {
                ++i;
                run = 4;
            } else {
                put(last);
                have_last = false;
                run = 0;
            }
            continue;
        }
        ++i;
        if (b == RUN_MARKER) {
            put(RUN_MARKER);
            put(0);
            have_last = false;
        } else if (have_last && b == last) {
            run = 3;
        } else {
            put(b);
            last = b;
            have_last = true;
        }
    }

    state_.last_byte = last;
    state_.have_last = have_last;
    state_.run_state = static_cast<std::uint16_t>(run);
    *taken = i;
    return out;
}

std::size_t Packer::close(std::uint8_t* out) {
    std::size_t n = 0;
    if (state_.run_state == 3) {
        out[n++] = state_.last_byte;
    } else if (state_.run_state >= 4) {
        out[n++] = RUN_MARKER;
        out[n++] = static_cast<std::uint8_t>(state_.run_state - 1);
    }
    for (std::size_t k = 0; k < n; ++k) ++counts_[out[k]];
    reset();
    return n;
}

}  // namespace brenk
