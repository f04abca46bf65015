// Slow paths of the bit reader: the window's last bytes, refills and the input's end.
#include "morva/engine/bit_reader.h"

#include <bit>

#include "morva/engine/run_stop.h"

namespace morva::engine {

namespace {

// Refills pass the position through the InputWindow: read_ptr is stored before the callback and
// both pointers are loaded again after it. One refill without new bytes sets ended for good, and
// the slow path then supplies counted zero bytes.
void call_refill(BitReader& r) {
    r.input->read_ptr = r.ptr;
    if (r.refill(r.context) == CALLBACK_ABORT) stop_run(RESULT_ABORTED);
    r.ptr = r.input->read_ptr;
    r.end = r.input->end_ptr;
    if (r.ptr >= r.end) r.ended = true;
}

uint16_t window_refill(void* input) { return static_cast<InputWindow*>(input)->refill(); }

}  // namespace

void bit_reader_start(BitReader& r, InputWindow* input) { bit_reader_start(r, input, &window_refill, input); }

void bit_reader_start(BitReader& r, InputWindow* input, uint16_t (*refill)(void*), void* context) {
    r.refill = refill;
    r.context = context;
    r.bits = 0;
    r.count = 0;
    r.input = input;
    r.phantom = 0;
    r.ended = false;
    r.ptr = input->read_ptr;
    r.end = input->end_ptr;
    // Refilling before the first read lets the window start out empty.
    call_refill(r);
}

void check_inside_input(const BitReader& r) {
    // Supplied zeros lie lowest in the buffer, so fewer held bits than supplied ones means some
    // were used: 7 phantom bytes are 56 bits, and a count of 50 is damage.
    if (r.phantom * 8 > r.count) stop_run(RESULT_DAMAGED);
}

void refill_bits_slow(BitReader& r) {
    while (r.count <= 55) {
        uint32_t byte = 0;
        if (r.ended) {
            check_inside_input(r);
            ++r.phantom;
        } else {
            byte = *r.ptr++;
            if (r.ptr == r.end) call_refill(r);
        }
        // Bits already below count belong to this same byte, so OR leaves them right.
        r.bits |= static_cast<uint64_t>(byte) << (56 - r.count);
        r.count += 8;
    }
}

uint32_t get_small_number(BitReader& r) {
    uint32_t v = get_bits(r, 3);
    if (v < 7) return v;
    for (;;) {
        if (r.count < 32) refill_bits(r);
        // Endless zeros after the input's end cannot loop forever, since the refill's check stops
        // the run.
        if ((r.bits >> 32) == 0) {
            skip_bits(r, 32);
            v = v + 32 < 0xFFFF ? v + 32 : 0xFFFF;
            continue;
        }
        uint32_t zeros = static_cast<uint32_t>(std::countl_zero(r.bits));
        skip_bits(r, zeros + 1);
        v = v + zeros < 0xFFFF ? v + zeros : 0xFFFF;
        return v;
    }
}

}  // namespace morva::engine
