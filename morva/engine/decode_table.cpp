// Filling a decode table from code lengths, in the canonical order of the stream.
#include "morva/engine/decode_table.h"

namespace morva::engine {

// Checks a set of code lengths, then assigns each used symbol its canonical code and writes the
// lookup entries for it. Codes are kept left-aligned in 16 bits, so the top primary_bits index the
// primary table and the rest index a subtable. The caller's table must hold table_entries(symbols,
// primary_bits) entries, and symbols may not exceed MAIN_SYMBOLS.
void build_decode_table(const uint8_t* lengths, uint32_t symbols, uint32_t primary_bits, uint16_t* table) {
    uint32_t per_length[MAX_CODE_LENGTH + 1] = {};
    for (uint32_t i = 0; i < symbols; ++i) {
        // Must come before the count below, which uses the length as an index.
        if (lengths[i] > MAX_CODE_LENGTH) stop_run(RESULT_DAMAGED);
        ++per_length[lengths[i]];
    }
    uint32_t total = 0;
    for (uint32_t l = 1; l <= MAX_CODE_LENGTH; ++l) total += per_length[l] << (16 - l);
    if (total != 0 && total != 32768 && total != 65536) stop_run(RESULT_DAMAGED);

    const uint32_t primary = 1u << primary_bits;
    const uint32_t sub_bits = 16 - primary_bits;
    const uint32_t room_end = table_entries(symbols, primary_bits);
    // Subtables need no preset: longer codes come first and the accepted totals make them fill
    // every opened subtable.
    for (uint32_t i = 0; i < primary; ++i) table[i] = NO_CODE;
    uint32_t next_subtable = primary;

    // Symbols in canonical order: lengths from 16 down, within a length highest first.
    uint16_t order[MAIN_SYMBOLS];
    uint32_t start[MAX_CODE_LENGTH + 2];
    start[MAX_CODE_LENGTH] = 0;
    for (uint32_t l = MAX_CODE_LENGTH; l >= 1; --l) start[l - 1] = start[l] + per_length[l];
    for (uint32_t symbol = symbols; symbol-- > 0;)
        if (lengths[symbol] != 0) order[start[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
    // Placing the symbols has moved start[1] past the last one, so it now equals the number of
    // coded symbols.
    const uint32_t used = start[1];

    // Lengths {1, 2, 2} give symbol 2 the value 0, symbol 1 0x4000 and symbol 0 0x8000.
    uint32_t value = 0;
    for (uint32_t i = 0; i < used; ++i) {
        const uint32_t symbol = order[i];
        const uint32_t l = lengths[symbol];
        const uint32_t step = 1u << (16 - l);
        const uint16_t entry = code_entry(symbol, l);
        if (l <= primary_bits) {
            uint16_t* first = table + (value >> sub_bits);
            // With 10 primary bits, a 2-bit code fills 256 neighbouring entries, one per setting
            // of the bits after it.
            for (uint32_t k = 0; k < (1u << (primary_bits - l)); ++k) first[k] = entry;
        } else {
            uint32_t prefix = value >> sub_bits;
            if (table[prefix] != NO_CODE && (table[prefix] & LINK_FLAG) == 0) stop_run(RESULT_DAMAGED);
            if (table[prefix] == NO_CODE) {
                if (next_subtable + (1u << sub_bits) > room_end) stop_run(RESULT_DAMAGED);
                table[prefix] = static_cast<uint16_t>(LINK_FLAG | next_subtable);
                next_subtable += 1u << sub_bits;
            }
            uint16_t* first = table + (table[prefix] & 0x7FFF) + (value & ((1u << sub_bits) - 1));
            for (uint32_t k = 0; k < step; ++k) first[k] = entry;
        }
        value += step;
    }
}

}  // namespace morva::engine
