// Set-up of the token area: class tables, counts and an empty buffer.
#include "morva/engine/token_buffer.h"

#include <cstring>

namespace morva::engine {

static_assert(sizeof(TokenArea) <= 25600, "the token area holds all of TokenArea");

namespace {

// Finds the last class whose base is not above d: 5 lies between the bases 4 and 6 and gives class
// 3.
uint32_t class_of(uint32_t d) {
    uint32_t c = 0;
    while (c + 1 < DISTANCE_CLASSES && CLASS_BASE[c + 1] <= d) ++c;
    return c;
}

}  // namespace

void clear_counts(SymbolCounts& counts) { std::memset(&counts, 0, sizeof counts); }

void empty_buffer(TokenBuffer& buffer) {
    buffer.flag_slot = 0;
    buffer.write_pos = 2;
    buffer.complete_words = 0;
    buffer.flags = FLAG_MARKER;
}

void token_area_start(TokenArea& area) {
    for (uint32_t v = 0; v < 256; ++v) {
        area.bit_length[v] = static_cast<uint8_t>(bit_length(v));
        area.short_class[v] = static_cast<uint8_t>(class_of(v));
        // The class bases from 256 up are multiples of 128, so one entry serves 128 values of D: v
        // = 3 stands for 384 to 511, class 16.
        area.long_class[v] = static_cast<uint8_t>(v < 2 ? 0 : class_of(v << 7));
    }
    clear_counts(area.counts);
    empty_buffer(area.buffer);
}

}  // namespace morva::engine
