// The archive output buffer: spill blocks in front of the temporary archive.
//
// A new archive is written into a ring of 24,576-byte blocks that go to the
// temporary archive "_MORVA_.$$$" whenever the last one is full. Room can be
// reserved and filled in later, and output can be taken back, whether the bytes
// are still in memory or already in the file. The temporary archive replaces the
// old archive in one rename only when it is complete.
#pragma once

#include <cstdint>

#include "common/output_file.h"
#include "morva/engine/engine.h"

namespace morva {

inline constexpr uint32_t SPILL_BLOCK_SIZE = 0x6000;
inline constexpr int MAX_SPILL_BLOCKS = 15;
inline constexpr const char* TEMP_ARCHIVE_NAME = "_MORVA_.$$$";

uint16_t spill_next_block();

// A run's spill blocks and temporary archive.
struct SpillState {
    // The window the engine stores compressed bytes into: the current block.
    OutputWindow window = {nullptr, nullptr, &spill_next_block};
    uint8_t* blocks[MAX_SPILL_BLOCKS] = {};
    int block_count = 0;
    int current = 0;
    // The temporary archive. It is made new beside the archive under its fixed
    // name, or under a generated one when a file of that name is there (another
    // run's, or one left behind), so nothing that exists is ever emptied.
    common::OutputFile temp;
};

// The window the engine stores compressed bytes into.
OutputWindow& spill_window();

// Takes the spill blocks (first call of a run only): up to 15, as many as memory gives (the
// DOS layer's DOS_MEMORY_KB sets how much there is). The setting
// MORVA_SPILL_BLOCKS (1 to 15) caps the count, so tests can choose it exactly.
void spill_take_blocks();
int spill_block_count();

void spill_open(const char* archive_path);
void spill_write(const uint8_t* bytes, uint32_t count);
void spill_reserve(uint32_t count);
void spill_patch(uint32_t distance, const uint8_t* bytes, uint16_t count);
void spill_retract(uint32_t count);
void spill_flush();
void spill_commit();
void spill_discard();

}  // namespace morva
