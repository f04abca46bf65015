// Allocation of the engine's work areas in the order and sizes the engine expects.
#include "morva/engine_setup.h"

#include "morva/engine/engine.h"
#include "morva/memory_blocks.h"
#include "morva/run_state.h"

namespace morva {
namespace {

EngineAreas& areas_taken() { return run_state().engine; }

}  // namespace

void setup_compressor() {
    if (areas_taken().compress_window) return;
    uint8_t* chain = alloc_block_or_fail(0x1000);
    uint8_t* window = alloc_block_or_fail(0x810);
    uint8_t* hash = alloc_block_or_fail(0x800);
    uint8_t* token = alloc_block_or_fail(0x640);
    uint8_t* const areas[4] = {token, hash, window, chain};
    set_compress_areas(areas);
    areas_taken().compress_window = window;
}

uint8_t* compressor_window_area() { return areas_taken().compress_window; }

void setup_decoder() {
    if (areas_taken().decoder_window) return;
    uint8_t* window = alloc_block_or_fail(0x810);
    uint8_t* table = alloc_block_or_fail(0x640);
    // One paragraph beyond the 32,768 input bytes: the decoder's one-byte read-ahead
    // past the last byte of a stream stays inside the block.
    areas_taken().decoder_input = alloc_block_or_fail(0x801);
    uint8_t* const areas[2] = {table, window};
    set_expand_areas(areas);
    areas_taken().decoder_window = window;
}

uint8_t* decoder_window_area() { return areas_taken().decoder_window; }
uint8_t* decoder_input_buffer() { return areas_taken().decoder_input; }

}  // namespace morva
