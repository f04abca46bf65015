// The token buffer between the scan and the block writer.
//
// Tokens are kept compactly until a block is written: a 16-bit flag word (bit 15 for
// the first of its tokens, 1 = match) ahead of up to 16 tokens, a literal as its byte,
// a match as length + 9 and D = distance - 1 as a 16-bit word. Block ends depend on
// this layout: a block is written once a flag word is complete and the buffer has
// reached BLOCK_THRESHOLD bytes. Symbol counts are kept as tokens arrive; distances
// go into four histograms indexed directly by D that become class counts once per block.
#pragma once

#include <cstdint>

#include "morva/engine/bit_writer.h"
#include "morva/engine/huffman_build.h"
#include "morva/engine/stream_format.h"

namespace morva::engine {

inline constexpr uint32_t BLOCK_THRESHOLD = 12288;
inline constexpr uint32_t FLAG_MARKER = 1;  // falls out at bit 16 after 16 tokens

struct SymbolCounts {
    uint16_t main[MAIN_SYMBOLS];
    uint16_t long_near[256];   // length >= 4, D < 256, by D
    uint16_t long_far[256];    // length >= 4, D >= 256, by D >> 7
    uint16_t triple_near[256]; // length 3, D < 256, by D
    uint16_t triple_far[16];   // length 3, D >= 256, by D >> 8
    uint16_t distance[DISTANCE_CLASSES];
    uint16_t code_length[CODE_LENGTH_SYMBOLS];
};

struct TokenBuffer {
    uint8_t bytes[BLOCK_THRESHOLD + 64];
    uint32_t flag_slot;       // where the current flag word will be stored
    uint32_t write_pos;
    uint32_t complete_words;
    uint32_t flags;           // accumulator with the marker bit
};

// One packed item of the main code lengths: a code-length symbol and its extra value.
struct LengthItem {
    uint8_t symbol;
    uint8_t extra;
};

// Where finished blocks go: the bit writer, the tree work space and the progress report.
struct BlockSink {
    BitWriter writer;
    HuffmanWork huffman;
    EngineResult* counts;  // bytes_in and bytes_out of the run
    uint16_t (*report_progress)(void* context, uint32_t bytes_read, uint32_t bytes_written);
    void* context = nullptr;
};

// Everything of the compressor's token area.
struct TokenArea {
    TokenBuffer buffer;
    SymbolCounts counts;
    uint8_t bit_length[256];   // significant bits of a byte value
    uint8_t short_class[256];  // class of D for D < 256
    uint8_t long_class[256];   // class of D for D >= 256, by D >> 7
    uint8_t main_lengths[MAIN_SYMBOLS];
    uint8_t distance_lengths[DISTANCE_CLASSES];
    uint8_t code_length_lengths[CODE_LENGTH_SYMBOLS];
    uint16_t main_codes[MAIN_SYMBOLS];
    uint16_t distance_codes[DISTANCE_CLASSES];
    uint16_t code_length_codes[CODE_LENGTH_SYMBOLS];
    // The block's main codes ready to write: the code's bits in the low half, its
    // length in the high half.
    uint32_t main_put[MAIN_SYMBOLS];
    // A distance class's code shifted past the class's extra bits (up to 29 bits
    // together), and the width of both.
    uint32_t distance_put[DISTANCE_CLASSES];
    uint8_t distance_width[DISTANCE_CLASSES];
    LengthItem items[MAIN_SYMBOLS];
    uint32_t item_count;
    BlockSink* sink;
};

// Writes the buffered tokens as one block (block_writer.cpp).
void encode_block(TokenArea& area);

void token_area_start(TokenArea& area);
void clear_counts(SymbolCounts& counts);
void empty_buffer(TokenBuffer& buffer);

inline void close_token(TokenArea& area, uint32_t flag) {
    TokenBuffer& b = area.buffer;
    b.flags = (b.flags << 1) | flag;
    if (b.flags < 0x10000) return;
    b.bytes[b.flag_slot] = static_cast<uint8_t>(b.flags);
    b.bytes[b.flag_slot + 1] = static_cast<uint8_t>(b.flags >> 8);
    ++b.complete_words;
    b.flag_slot = b.write_pos;
    b.write_pos += 2;
    b.flags = FLAG_MARKER;
    if (b.write_pos >= BLOCK_THRESHOLD) encode_block(area);
}

inline void add_literal(TokenArea& area, uint8_t value) {
    TokenBuffer& b = area.buffer;
    b.bytes[b.write_pos++] = value;
    ++area.counts.main[value];
    close_token(area, 0);
}

// length 3 to 246, distance 1 to 32,768.
inline void add_match(TokenArea& area, uint32_t length, uint32_t distance) {
    TokenBuffer& b = area.buffer;
    uint32_t d = (distance - 1) & WINDOW_MASK;
    b.bytes[b.write_pos] = static_cast<uint8_t>(length + 9);
    b.bytes[b.write_pos + 1] = static_cast<uint8_t>(d);
    b.bytes[b.write_pos + 2] = static_cast<uint8_t>(d >> 8);
    b.write_pos += 3;
    SymbolCounts& c = area.counts;
    if (length >= 4) {
        ++c.main[length + LONG_MATCH_OFFSET];
        if (d < 256) ++c.long_near[d]; else ++c.long_far[d >> 7];
    } else {
        if (d < 256) ++c.triple_near[d]; else ++c.triple_far[d >> 8];
    }
    close_token(area, 1);
}

}  // namespace morva::engine
