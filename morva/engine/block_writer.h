// The block writer: turns the token buffer into one block of the stream.
//
// Per block: the token count, the three codes (main, distance, code-length) built
// from the block's own counts, the run-length packed main lengths with their header,
// the distance lengths, then the tokens. After each block the running counts are
// reported; the answer CALLBACK_ABORT ends the run.
#pragma once

#include "morva/engine/token_buffer.h"

namespace morva::engine {

// Packs the 512 main lengths into code-length items and counts each item's symbol.
void pack_lengths(const uint8_t* lengths, LengthItem* items, uint32_t& item_count, uint16_t* symbol_counts);

// The last block, the end marker and the last bits.
void finish_stream(TokenArea& area);

}  // namespace morva::engine
