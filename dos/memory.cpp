// Memory in paragraphs, from a pool the size of DOS conventional memory.
//
// The pool is an accounting of paragraphs laid out as DOS lays out its memory
// blocks: each block costs one paragraph more for its control block, allocation is
// first fit, and the largest free block is the largest gap minus that paragraph.
// The bytes themselves come from the host heap, 16-byte aligned and zero-filled.
#include <cstdlib>
#include <cstring>
#include <map>

#include "dos/system.h"

namespace dos {
namespace {

struct Block {
    uint32_t start;       // in paragraphs from the pool's start, control block included
    uint32_t paragraphs;  // control block included
};

std::map<void*, Block>& blocks() {
    static std::map<void*, Block> map;
    return map;
}

uint32_t pool_paragraphs() {
    static const uint32_t size = [] {
        unsigned long kib = 620;
        if (const char* value = std::getenv("DOS_MEMORY_KB"); value != nullptr && *value != '\0') {
            char* end = nullptr;
            const unsigned long parsed = std::strtoul(value, &end, 10);
            if (end != value && *end == '\0' && parsed <= 4u * 1024 * 1024) kib = parsed;
        }
        return static_cast<uint32_t>(kib * 64);
    }();
    return size;
}

// Start of the first gap of at least `needed` paragraphs, and the largest gap.
bool first_fit(uint32_t needed, uint32_t& start, uint32_t& largest) {
    std::map<uint32_t, uint32_t> used;  // start -> paragraphs
    for (const auto& [pointer, block] : blocks()) used[block.start] = block.paragraphs;
    uint32_t position = 0;
    bool found = false;
    largest = 0;
    const auto gap = [&](uint32_t gap_start, uint32_t gap_end) {
        const uint32_t size = gap_end - gap_start;
        if (size > largest) largest = size;
        if (!found && size >= needed) {
            found = true;
            start = gap_start;
        }
    };
    for (const auto& [block_start, paragraphs] : used) {
        if (block_start > position) gap(position, block_start);
        position = block_start + paragraphs;
    }
    if (pool_paragraphs() > position) gap(position, pool_paragraphs());
    return found;
}

}  // namespace

void* allocate_paragraphs(uint32_t paragraphs) {
    check_break();
    uint32_t start = 0, largest = 0;
    if (paragraphs > pool_paragraphs() || !first_fit(paragraphs + 1, start, largest)) return nullptr;
    const size_t bytes = paragraphs == 0 ? 16 : static_cast<size_t>(paragraphs) * 16;
    void* memory = std::aligned_alloc(16, bytes);
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, bytes);
    blocks()[memory] = {start, paragraphs + 1};
    return memory;
}

void free_paragraphs(void* block) {
    check_break();
    const auto found = blocks().find(block);
    if (found == blocks().end()) return;
    blocks().erase(found);
    std::free(block);
}

uint32_t largest_free_paragraphs() {
    check_break();
    uint32_t start = 0, largest = 0;
    first_fit(0xFFFFFFFFu, start, largest);
    return largest == 0 ? 0 : largest - 1;
}

}  // namespace dos
