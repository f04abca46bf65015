// Lookup table for the prefix codes of imploded data, built from bit lengths.
//
// Codes are made the way the imploded format defines them: symbols sorted by bit
// length (ties by symbol), the longest getting the all-zero code, each next code
// counting up in its own length. The stream sends a code's first bit first and is
// read least significant bit first, so the table is indexed by reversed codes.
//
// Layout: a first-level table indexed by the next `root_bits` bits; a code that is
// longer leaves a link there to a second-level table indexed by the next bits
// after those, as many as the longest code under that link needs (up to 16 minus
// root_bits). Any code of 1 to 16 bits therefore takes at most two lookups, with no
// special cases for particular bit patterns. Entries are written from the longest
// code to the shortest, so where codes of a damaged tree overlap, the shorter code
// wins, as it would when the bits are matched one at a time; bit patterns that no
// code matches give an invalid entry.
#pragma once

#include <cstdint>
#include <vector>

#include "unkavro/methods/bit_reader.h"

namespace unkavro {

class CodeTable {
public:
    static constexpr uint32_t MAX_CODE_BITS = 16;

    // lengths[s] is the bit length (1..16) of symbol s, for `count` symbols.
    void build(const uint8_t* lengths, uint32_t count, uint32_t root_bits);

    // What a decoding loop holds in locals: the entries and the root width.
    class View {
    public:
        // Decodes one symbol; -1 when the bits match no code. Needs 16 bits held.
        UNKAVRO_INLINE int32_t decode(BitReader& bits) const {
            uint32_t e = entries_[bits.peek(root_bits_)];
            if ((e & KIND_MASK) != KIND_SYMBOL) [[unlikely]] {
                if ((e & KIND_MASK) == KIND_INVALID) return -1;
                bits.consume(root_bits_);
                e = entries_[(e >> 16) + bits.peek(e & 0xFF)];
                if ((e & KIND_MASK) == KIND_INVALID) return -1;
            }
            bits.consume(e & 0xFF);
            return static_cast<int32_t>(e >> 16);
        }

    private:
        friend class CodeTable;
        const uint32_t* entries_ = nullptr;
        uint32_t root_bits_ = 0;
    };

    View view() const {
        View v;
        v.entries_ = entries_.data();
        v.root_bits_ = root_bits_;
        return v;
    }
    int32_t decode(BitReader& bits) const { return view().decode(bits); }

    // The 16-bit code of a symbol as the format defines it (first bit on top).
    static void make_codes(const uint8_t* lengths, uint32_t count, uint16_t* codes);

private:
    // Entry: bits 0-7 bits to consume (or link width), 8-15 kind, 16-31 value (or link offset).
    static constexpr uint32_t KIND_MASK = 0xFF00;
    static constexpr uint32_t KIND_SYMBOL = 0x0000;
    static constexpr uint32_t KIND_LINK = 0x0100;
    static constexpr uint32_t KIND_INVALID = 0x0200;

    uint32_t root_bits_ = 0;
    std::vector<uint32_t> entries_;
};

}  // namespace unkavro
