// The block allocator every large buffer of the program comes from.
//
// A block of n paragraphs costs n + 1 paragraphs of DOS memory (one paragraph of
// bookkeeping in front of it). At most 20 blocks are held in a run; a 21st request,
// like a refused one, gives nullptr. Blocks are released only all together.
#pragma once

#include <cstdint>

namespace morva {

inline constexpr int MAX_BLOCKS = 20;

// The blocks a run holds, oldest first.
struct BlockList {
    void* blocks[MAX_BLOCKS] = {};
    int count = 0;
};

uint8_t* alloc_block(uint32_t paragraphs);
// Like alloc_block, but a refusal ends the run with "Insufficient memory!".
uint8_t* alloc_block_or_fail(uint32_t paragraphs);
// Releases the run's blocks, newest first.
void free_all_blocks();

}  // namespace morva
