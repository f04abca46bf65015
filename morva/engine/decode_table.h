// Lookup tables for decoding the block codes.
//
// A primary table indexed by the next `primary_bits` bits decides every code of up
// to that length at once; a longer code continues in a subtable indexed by the
// following 16 - primary_bits bits. An entry is (symbol << 6) | length (the length
// in the low bits, where a shift count is taken from), a link
// 0x8000 | subtable index, or NO_CODE where no code reaches (only possible beside a
// code whose lengths sum to 1/2); decoding that reports damage. Codes with a valid
// total are prefix-aligned, and every prefix with longer codes holds at least two of
// them, so an alphabet of n symbols needs at most n / 2 subtables.
#pragma once

#include <cstdint>

#include "morva/engine/bit_reader.h"
#include "morva/engine/run_stop.h"
#include "morva/engine/stream_format.h"

namespace morva::engine {

inline constexpr uint16_t NO_CODE = 0xFFFF;
inline constexpr uint16_t LINK_FLAG = 0x8000;

constexpr uint16_t code_entry(uint32_t symbol, uint32_t length) { return static_cast<uint16_t>((symbol << 6) | length); }

inline constexpr uint32_t MAIN_PRIMARY_BITS = 12;
inline constexpr uint32_t DISTANCE_PRIMARY_BITS = 10;
inline constexpr uint32_t CODE_LENGTH_PRIMARY_BITS = 10;

constexpr uint32_t table_entries(uint32_t symbols, uint32_t primary_bits) {
    return (1u << primary_bits) + (symbols / 2) * (1u << (16 - primary_bits));
}

// Everything of the decoder's table area.
struct DecoderTables {
    uint16_t main[table_entries(MAIN_SYMBOLS, MAIN_PRIMARY_BITS)];
    uint16_t distance[table_entries(DISTANCE_CLASSES, DISTANCE_PRIMARY_BITS)];
    uint16_t code_length[table_entries(CODE_LENGTH_SYMBOLS, CODE_LENGTH_PRIMARY_BITS)];
    uint8_t main_lengths[MAIN_SYMBOLS];
    uint8_t distance_lengths[DISTANCE_CLASSES];
    uint8_t code_length_lengths[CODE_LENGTH_SYMBOLS];
};

// Tests the lengths (none above 16, total 0, 1/2 or 1) and fills the table, or stops
// the run with RESULT_DAMAGED.
void build_decode_table(const uint8_t* lengths, uint32_t symbols, uint32_t primary_bits, uint16_t* table);

// Looks the next code up; needs 16 valid bits in the reader.
template <uint32_t PRIMARY_BITS>
inline uint32_t decode_symbol(BitReader& r, const uint16_t* table) {
    uint32_t entry = table[r.bits >> (64 - PRIMARY_BITS)];
    if (entry >= LINK_FLAG) {
        if (entry == NO_CODE) stop_run(RESULT_DAMAGED);
        constexpr uint32_t SUB_BITS = 16 - PRIMARY_BITS;
        entry = table[(entry & 0x7FFF) + ((r.bits >> 48) & ((1u << SUB_BITS) - 1))];
    }
    skip_bits(r, entry & 63);
    return entry >> 6;
}

}  // namespace morva::engine
