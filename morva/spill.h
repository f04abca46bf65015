// The archive output buffer: spill blocks in front of the temporary archive.
//
// A new archive is written into a ring of 24,576-byte blocks that go to the
// temporary archive "_MORVA_.$$$" whenever the last one is full. Room can be
// reserved and filled in later, and output can be taken back, whether the bytes
// are still in memory or already in the file. The temporary archive replaces the
// old archive in one rename only when it is complete.
#pragma once

#include <cstdint>

#include "morva/engine/engine.h"

namespace morva {

inline constexpr uint32_t SPILL_BLOCK_SIZE = 0x6000;
inline constexpr int MAX_SPILL_BLOCKS = 15;
inline constexpr const char* TEMP_ARCHIVE_NAME = "_MORVA_.$$$";

// The window the engine stores compressed bytes into.
extern OutputWindow g_output_window;

// Takes the spill blocks (once per run): up to 15, as many as memory gives (the
// DOS layer's DOS_MEMORY_KB sets how much there is). The setting
// MORVA_SPILL_BLOCKS (1 to 15) caps the count, so tests can choose it exactly.
void spill_take_blocks();
int spill_block_count();

void spill_open(const char* archive_path);
void spill_write(const uint8_t* bytes, uint32_t count);
void spill_reserve(uint32_t count);
void spill_patch(uint32_t distance, const uint8_t* bytes, uint16_t count);
void spill_retract(uint32_t count);
uint16_t spill_next_block();
void spill_flush();
void spill_commit();
void spill_discard();

// Forgets the blocks (they are released with all others) and the temporary archive.
void spill_reset();

}  // namespace morva
