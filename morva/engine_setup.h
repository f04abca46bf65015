// Work areas of the compression engine, taken from alloc_block once per run.
#pragma once

#include <cstdint>

namespace morva {

// The areas a run has taken for the engine; nullptr until set up.
struct EngineAreas {
    uint8_t* compress_window = nullptr;
    uint8_t* decoder_window = nullptr;
    uint8_t* decoder_input = nullptr;
};

// Takes the compressor's four areas and hands them to the engine (first call of a run only).
void setup_compressor();
// The compressor's 33,024-byte window area, which stored files are copied through.
uint8_t* compressor_window_area();

// Takes the decoder's two areas and its 32,768-byte input buffer (first call of a run only).
void setup_decoder();
uint8_t* decoder_window_area();
uint8_t* decoder_input_buffer();

}  // namespace morva
