// expand_stream: reads blocks until the end marker, rebuilding the three codes of each
// block, and expands the tokens into the 32 KB ring window, which leaves through
// write_output each time it is full and once at the end.
//
// The token loop keeps the bit reader and the write position in locals. A match is
// copied in 8-byte steps when neither its source nor its destination wraps and the
// distance is at least 8; nothing is ever written past the match, since the bytes
// just ahead of the write position are still needed by distances up to 32,768.
#include <cstring>
#include <new>

#include "morva/engine/bit_reader.h"
#include "morva/engine/decode_table.h"
#include "morva/engine/engine.h"
#include "morva/engine/run_stop.h"
#include "morva/engine/stream_format.h"

namespace morva {

static_assert(sizeof(engine::DecoderTables) <= EXPAND_TABLE_AREA, "the table area holds all of DecoderTables");

struct DecoderState {
    uint8_t* areas[2];
    ExpandJob job;
    EngineResult result;
    engine::BitReader reader;
    uint8_t* window;
    uint32_t write_pos;
    uint32_t filled;  // bytes of this member in the window, up to WINDOW_SIZE
    uint8_t* own_areas;  // set for objects from new_decoder
};

namespace {

using namespace engine;

DecoderState serial_state;
ExpandParams serial_params;

void read_block_codes(DecoderTables& t, BitReader& r) {
    for (uint32_t i = 0; i < CODE_LENGTH_SYMBOLS; ++i) t.code_length_lengths[i] = 0;
    for (uint32_t i = 0; i < DISTANCE_CLASSES; ++i) t.distance_lengths[i] = 0;
    auto small_length = [&r]() -> uint8_t {
        uint32_t v = get_small_number(r);
        return static_cast<uint8_t>(v > 255 ? 255 : v);  // anything above 16 is damage
    };
    uint32_t s = get_bits(r, 3);
    uint32_t k = get_bits(r, 4);
    t.code_length_lengths[0] = small_length();
    // s + k may name symbols past 19: their numbers are read and dropped, as the
    // extra distance lengths are; those for 17 to 19 are read again below.
    for (uint32_t i = s + 1; i <= s + k; ++i) {
        uint8_t length = small_length();
        if (i < CODE_LENGTH_SYMBOLS) t.code_length_lengths[i] = length;
    }
    for (uint32_t i = REPEAT_SHORT; i <= REPEAT_LONG; ++i) t.code_length_lengths[i] = small_length();
    build_decode_table(t.code_length_lengths, CODE_LENGTH_SYMBOLS, CODE_LENGTH_PRIMARY_BITS, t.code_length);

    uint32_t i = 0;
    while (i < MAIN_SYMBOLS) {
        refill_bits(r);
        uint32_t x = decode_symbol<CODE_LENGTH_PRIMARY_BITS>(r, t.code_length);
        if (x <= MAX_CODE_LENGTH) {
            t.main_lengths[i++] = static_cast<uint8_t>(x);
            continue;
        }
        uint32_t repeat = x == REPEAT_SHORT ? 3 + take_bits(r, 2) : x == REPEAT_MEDIUM ? 7 + take_bits(r, 4) : 23 + take_bits(r, 7);
        if (i == 0 || i + repeat > MAIN_SYMBOLS) stop_run(RESULT_DAMAGED);
        uint8_t previous = t.main_lengths[i - 1];
        for (uint32_t j = 0; j < repeat; ++j) t.main_lengths[i++] = previous;
    }
    build_decode_table(t.main_lengths, MAIN_SYMBOLS, MAIN_PRIMARY_BITS, t.main);

    uint32_t n = get_bits(r, 5);
    for (uint32_t c = 0; c < n; ++c) {
        uint8_t length = small_length();
        if (c < DISTANCE_CLASSES) t.distance_lengths[c] = length;
    }
    build_decode_table(t.distance_lengths, DISTANCE_CLASSES, DISTANCE_PRIMARY_BITS, t.distance);
}

void hand_out_window(DecoderState& state) {
    state.job.write_output(state.job.context, state.window, static_cast<uint16_t>(WINDOW_SIZE));
}

// Copies a match byte by byte, handing the window out whenever it fills.
uint32_t copy_match_wrapping(DecoderState& state, uint8_t* window, uint32_t w, uint32_t length,
                             uint32_t distance) {
    uint32_t from = (w - distance) & WINDOW_MASK;
    for (uint32_t i = 0; i < length; ++i) {
        window[w] = window[from];
        from = (from + 1) & WINDOW_MASK;
        if (++w == WINDOW_SIZE) {
            hand_out_window(state);
            w = 0;
        }
    }
    return w;
}

void expand_block(DecoderState& state, DecoderTables& t, uint32_t tokens) {
    // The reader's fields live in locals here (its address never escapes), and go back
    // to the record only around the slow refill.
    BitReader& reader = state.reader;
    uint64_t bits = reader.bits;
    uint32_t count = reader.count;
    const uint8_t* ptr = reader.ptr;
    const uint8_t* end = reader.end;
    auto refill = [&]() {
        if (end - ptr >= 8) {
            uint64_t word;
            std::memcpy(&word, ptr, 8);
            bits |= __builtin_bswap64(word) >> count;
            ptr += (63 - count) >> 3;
            count |= 56;
        } else {
            reader.bits = bits;
            reader.count = count;
            reader.ptr = ptr;
            refill_bits_slow(reader);
            bits = reader.bits;
            count = reader.count;
            ptr = reader.ptr;
            end = reader.end;
        }
    };
    auto take = [&](uint32_t n) -> uint32_t {
        uint32_t v = static_cast<uint32_t>((bits >> 1) >> (63 - n));
        bits <<= n;
        count -= n;
        return v;
    };
    auto lookup = [&](const uint16_t* table, uint32_t primary_bits) -> uint32_t {
        uint32_t entry = table[bits >> (64 - primary_bits)];
        if (entry >= LINK_FLAG) {
            if (entry == NO_CODE) stop_run(RESULT_DAMAGED);
            entry = table[(entry & 0x7FFF) + ((bits >> 48) & ((1u << (16 - primary_bits)) - 1))];
        }
        bits <<= entry & 63;
        count -= entry & 63;
        return entry >> 6;
    };

    uint8_t* const window = state.window;
    uint32_t w = state.write_pos;
    uint32_t filled = state.filled;
    const uint16_t* const main = t.main;
    const uint16_t* const distance_table = t.distance;
    for (; tokens > 0; --tokens) {
        if (count < 48) refill();
        uint32_t symbol = lookup(main, MAIN_PRIMARY_BITS);
        if (symbol < 256) {
            window[w] = static_cast<uint8_t>(symbol);
            if (++w == WINDOW_SIZE) {
                hand_out_window(state);
                w = 0;
                filled = WINDOW_SIZE;
            }
            continue;
        }
        uint32_t length;
        uint32_t d;
        if (symbol < LONG_MATCH_OFFSET + 4) {
            length = 3;
            uint32_t n = symbol - NEAR_TRIPLE_SYMBOL;
            d = n < 2 ? n : (1u << (n - 1)) + take(n - 1);
        } else {
            length = symbol - LONG_MATCH_OFFSET;
            uint32_t cls = lookup(distance_table, DISTANCE_PRIMARY_BITS);
            if (cls >= DISTANCE_CLASSES) stop_run(RESULT_DAMAGED);
            d = CLASS_BASE[cls] + take(CLASS_EXTRA[cls]);
        }
        uint32_t dist = d + 1;
        if (filled < WINDOW_SIZE) {
            // Nothing of this member lies that far back.
            if (dist > w) stop_run(RESULT_DAMAGED);
            if (w + length >= WINDOW_SIZE) filled = WINDOW_SIZE;
        }
        uint32_t from = (w - dist) & WINDOW_MASK;
        if (w + length < WINDOW_SIZE && from + length <= WINDOW_SIZE) {
            uint8_t* out = window + w;
            const uint8_t* in = window + from;
            if (dist >= 8 && length >= 8) {
                uint32_t done = 0;
                for (; done + 8 <= length; done += 8) std::memcpy(out + done, in + done, 8);
                if (done < length) std::memcpy(out + length - 8, in + length - 8, 8);
            } else if (dist >= 8 && length >= 4) {
                std::memcpy(out, in, 4);
                std::memcpy(out + length - 4, in + length - 4, 4);
            } else if (dist == 1) {
                std::memset(out, in[0], length);
            } else {
                for (uint32_t i = 0; i < length; ++i) out[i] = in[i];
            }
            w += length;
        } else {
            w = copy_match_wrapping(state, window, w, length, dist);
        }
    }
    reader.bits = bits;
    reader.count = count;
    reader.ptr = ptr;
    reader.end = end;
    state.write_pos = w;
    state.filled = filled;
}

void run_expansion(DecoderState& state) {
    DecoderTables& tables = *std::launder(reinterpret_cast<DecoderTables*>(state.areas[0]));
    state.window = state.areas[1];
    state.write_pos = 0;
    state.filled = 0;
    BitReader& r = state.reader;
    bit_reader_start(r, state.job.input, state.job.refill, state.job.context);
    for (;;) {
        uint32_t tokens = get_bits(r, 16);
        if (tokens == 0) break;
        if (tokens > MAX_BLOCK_TOKENS) stop_run(RESULT_DAMAGED);
        read_block_codes(tables, r);
        expand_block(state, tables, tokens);
    }
    check_inside_input(r);
    if (state.write_pos > 0)
        state.job.write_output(state.job.context, state.window, static_cast<uint16_t>(state.write_pos));
}

// The serial entry's callbacks, which take no context.
uint16_t serial_refill(void*) { return serial_params.input->refill(); }
uint16_t serial_write(void*, const uint8_t* bytes, uint16_t count) { return serial_params.write_output(bytes, count); }

}  // namespace

EngineResult expand_stream(DecoderState& state, const ExpandJob& job) {
    state.job = job;
    state.result = EngineResult{RESULT_OK, 0, 0};
    try {
        run_expansion(state);
    } catch (const RunStop& stop) {
        state.result.code = stop.code;
    }
    return state.result;
}

DecoderState* new_decoder() {
    constexpr uint32_t table_area = (EXPAND_TABLE_AREA + 15) & ~15u;
    auto* state = new DecoderState{};
    state->own_areas = new (std::align_val_t{16}) uint8_t[table_area + EXPAND_WINDOW_AREA]();
    state->areas[0] = state->own_areas;
    state->areas[1] = state->own_areas + table_area;
    return state;
}

void free_decoder(DecoderState* state) {
    if (!state) return;
    operator delete[](state->own_areas, std::align_val_t{16});
    delete state;
}

void set_expand_areas(uint8_t* const areas[2]) {
    serial_state.areas[0] = areas[0];
    serial_state.areas[1] = areas[1];
}

const EngineResult* expand_stream(const ExpandParams* params) {
    serial_params = *params;
    const ExpandJob job{params->input, nullptr, &serial_refill, &serial_write};
    expand_stream(serial_state, job);
    return &serial_state.result;
}

}  // namespace morva
