// alloc_block over the DOS layer's paragraph allocator.
#include "morva/memory_blocks.h"

#include "dos/system.h"
#include "morva/errors.h"

namespace morva {
namespace {

void* g_blocks[MAX_BLOCKS];
int g_block_count = 0;

}  // namespace

uint8_t* alloc_block(uint32_t paragraphs) {
    if (g_block_count >= MAX_BLOCKS) return nullptr;
    void* block = dos::allocate_paragraphs(paragraphs + 1);
    if (!block) return nullptr;
    g_blocks[g_block_count++] = block;
    return static_cast<uint8_t*>(block) + 16;
}

uint8_t* alloc_block_or_fail(uint32_t paragraphs) {
    uint8_t* block = alloc_block(paragraphs);
    if (!block) fatal(ERR_MEMORY);
    return block;
}

void free_all_blocks() {
    while (g_block_count > 0) dos::free_paragraphs(g_blocks[--g_block_count]);
}

}  // namespace morva
