// alloc_block over the DOS layer's paragraph allocator.
#include "morva/memory_blocks.h"

#include "dos/system.h"
#include "morva/errors.h"
#include "morva/run_state.h"

namespace morva {
namespace {

BlockList& held() { return run_state().blocks; }

}  // namespace

// Asks for one paragraph more and returns the address 16 bytes in. The list keeps the address DOS
// gave, which is the one free_paragraphs needs.
uint8_t* alloc_block(uint32_t paragraphs) {
    BlockList& list = held();
    if (list.count >= MAX_BLOCKS) return nullptr;
    void* block = dos::allocate_paragraphs(paragraphs + 1);
    if (!block) return nullptr;
    list.blocks[list.count++] = block;
    return static_cast<uint8_t*>(block) + 16;
}

// Never returns nullptr, since fatal does not come back.
uint8_t* alloc_block_or_fail(uint32_t paragraphs) {
    uint8_t* block = alloc_block(paragraphs);
    if (!block) fatal(ERR_MEMORY);
    return block;
}

// Leaves count at zero, so a second call does nothing.
void free_all_blocks() {
    BlockList& list = held();
    while (list.count > 0) dos::free_paragraphs(list.blocks[--list.count]);
}

}  // namespace morva
