// Unshrink: dynamic LZW with codes of 9 to 13 bits and partial clearing.
//
// Code 256 is a control code: 256,1 makes codes one bit wider, 256,2 frees every
// code that is no other code's prefix. After a partial clear new codes take the
// lowest free slot instead of the next one. Strings are built backwards on a stack
// from their last character and copied out forwards. Damaged data cannot leave the
// tables: codes are at most 13 bits wide, and prefix chains are cut after 8,192
// steps, so cycles made by hostile data end there.
#include <cstdint>
#include <cstring>
#include <memory>

#include "unkavro/methods/bit_reader.h"
#include "unkavro/methods/member_io.h"

namespace unkavro {
namespace {

constexpr uint32_t CODE_COUNT = 8192;
constexpr uint32_t CONTROL_CODE = 256;
constexpr uint32_t FIRST_FREE = 257;
constexpr uint32_t MIN_BITS = 9;
constexpr uint32_t MAX_BITS = 13;
constexpr uint32_t CHAIN_LIMIT = 8192;
// Two characters can be pushed before the chain walk starts.
constexpr uint32_t STACK_SIZE = CHAIN_LIMIT + 2;

struct ShrinkTable {
    uint16_t prefix_code[CODE_COUNT];
    uint8_t suffix_char[CODE_COUNT];
    uint8_t in_use[CODE_COUNT];
    uint8_t stack[STACK_SIZE];
    uint8_t output[STAGING_SIZE];
    uint16_t free_codes[CODE_COUNT];  // after a clear: the free codes, lowest first
};

// Collects output in blocks of the staging size, passing full blocks on. A block
// is cut short where the member's uncompressed size ends, so that the loop learns
// at the next code that it is to stop. A small value type: the decoding loop
// holds it in locals, so byte stores into the block do not make the compiler
// reload the fill count.
struct ShrinkOutput {
    MemberStream* io;
    uint8_t* block;  // STAGING_SIZE bytes
    uint32_t count = 0;
    uint32_t limit = 0;  // the fill at which the block is passed on
    bool done = false;   // the uncompressed size has been reached

    ShrinkOutput(MemberStream& stream, uint8_t* bytes) : io(&stream), block(bytes) { set_limit(); }

    UNKAVRO_INLINE void put(uint8_t c) {
        block[count++] = c;
        if (count == limit) pass_on();
    }
    UNKAVRO_INLINE void put(const uint8_t* bytes, uint32_t n) {
        while (n != 0) {
            const uint32_t room = limit - count;
            const uint32_t step = n < room ? n : room;
            std::memcpy(block + count, bytes, step);
            count += step;
            bytes += step;
            n -= step;
            if (count == limit) pass_on();
        }
    }
    UNKAVRO_INLINE void pass_on() {
        io->emit_output(block, count);
        count = 0;
        set_limit();
    }
    // Past the uncompressed size bytes still collect (emit_output marks them).
    void set_limit() {
        const uint32_t left = io->expected_size - io->emitted;
        done = left == 0;
        limit = left == 0 || left > STAGING_SIZE ? STAGING_SIZE : left;
    }
    void finish(const BitReader& bits) {
        if (count != 0) pass_on();
        if (!bits.data_ended_here()) io->damaged = true;
        io->flush_output();
    }
};

// Decoder state other than the tables; the loop keeps it in locals.
struct ShrinkState {
    uint32_t code_bits = MIN_BITS;
    uint32_t free_position = FIRST_FREE;
    uint32_t high_water = FIRST_FREE;
    bool after_clear = false;
    uint32_t free_count = 0;  // entries of free_codes
    uint32_t free_next = 0;   // the next one to define
    uint32_t old_code = 0;
    uint8_t first_char = 0;
};

UNKAVRO_INLINE bool read_code(BitReader& bits, uint32_t width, uint32_t& code) {
    bits.refill();
    if (bits.bits() < static_cast<int32_t>(width)) return false;
    code = bits.take(width);
    return true;
}

// Frees the leaves: codes that are no code's prefix. Prefixes and suffixes stay.
// Between two clears only definitions change `in_use`, and each takes the lowest
// free code above the last one, so the codes to come are the free ones in
// increasing order: they are listed here once instead of searched for each time.
void partial_clear(ShrinkTable& t, ShrinkState& st) {
    if (st.free_position > st.high_water) st.high_water = st.free_position;
    st.free_position = FIRST_FREE;
    for (uint32_t y = FIRST_FREE; y < st.high_water; ++y) t.in_use[y] = 0;
    for (uint32_t y = FIRST_FREE; y < st.high_water; ++y) t.in_use[t.prefix_code[y]] = 1;
    st.after_clear = true;
    uint32_t count = 0;
    for (uint32_t y = FIRST_FREE; y < CODE_COUNT; ++y) {
        t.free_codes[count] = static_cast<uint16_t>(y);
        count += t.in_use[y] == 0 ? 1 : 0;
    }
    st.free_count = count;
    st.free_next = 0;
}

// Writes the string of code k (>= 257). Returns false when k is to be ignored.
UNKAVRO_INLINE bool write_string(ShrinkTable& t, const ShrinkState& st, uint32_t k, ShrinkOutput& out,
                                 uint8_t& first) {
    uint32_t sp = STACK_SIZE;
    uint32_t x;
    if (t.in_use[k]) {
        t.stack[--sp] = t.suffix_char[k];
        x = t.prefix_code[k];
    } else {
        x = k;  // k is the code being defined now
    }
    if (x >= CONTROL_CODE && !t.in_use[x]) {
        // The code being defined now: the old string plus its first character.
        t.stack[--sp] = st.first_char;
        x = st.old_code;
        if (x >= CONTROL_CODE && !t.in_use[x]) return false;
    }
    // At most CHAIN_LIMIT steps: the stack pointer bounds them.
    const uint32_t lowest = sp - CHAIN_LIMIT;
    while (x >= CONTROL_CODE && sp > lowest) {
        t.stack[--sp] = t.suffix_char[x];
        x = t.prefix_code[x];
    }
    first = static_cast<uint8_t>(x);
    out.put(first);
    out.put(t.stack + sp, STACK_SIZE - sp);
    return true;
}

// Decodes until the data end or the uncompressed size is reached.
void decode(BitReader bits, ShrinkTable& t, ShrinkOutput out) {
    ShrinkState st;
    uint32_t code;
    if (!out.done && read_code(bits, st.code_bits, code)) {
        out.put(static_cast<uint8_t>(code));
        st.old_code = code;
        st.first_char = static_cast<uint8_t>(code);
        while (!out.done) {
            uint32_t k;
            if (!read_code(bits, st.code_bits, k)) break;
            if (k == CONTROL_CODE) {
                uint32_t s;
                if (!read_code(bits, st.code_bits, s)) break;
                if (s == 1) {
                    // Wider than 13 bits would leave the tables: end the data.
                    if (st.code_bits == MAX_BITS) break;
                    ++st.code_bits;
                } else if (s == 2) {
                    partial_clear(t, st);
                } else {
                    break;
                }
                continue;
            }
            uint8_t remember;
            if (k < CONTROL_CODE) {
                remember = static_cast<uint8_t>(k);
                out.put(remember);
            } else if (!write_string(t, st, k, out, remember)) {
                continue;  // undefined code with an undefined prefix: ignored
            }
            st.first_char = remember;

            // Define the next code: the lowest free one after a partial clear.
            uint32_t n = st.free_position;
            if (st.after_clear) n = st.free_next < st.free_count ? t.free_codes[st.free_next++] : CODE_COUNT;
            if (n >= CODE_COUNT) break;  // codes used up
            t.in_use[n] = 1;
            t.suffix_char[n] = remember;
            t.prefix_code[n] = static_cast<uint16_t>(st.old_code);
            st.free_position = n + 1;
            st.old_code = k;
        }
    }
    out.finish(bits);
}

}  // namespace

void unshrink(MemberStream& io, const MethodParams& params) {
    io.announce(MemberAction::unshrinking);
    io.begin_input(params.compressed_size, params.uncompressed_size);
    auto tables = std::make_unique<ShrinkTable>();
    decode(BitReader(io), *tables, ShrinkOutput(io, tables->output));
}

}  // namespace unkavro
