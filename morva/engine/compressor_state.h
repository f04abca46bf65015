// The compressor object: one stream's result block and the state records wired to
// its work areas. Shared by the whole-stream compressor and the part parse.
#pragma once

#include "morva/engine/engine.h"
#include "morva/engine/scanner.h"
#include "morva/engine/token_buffer.h"

namespace morva {

struct CompressorState {
    uint8_t* areas[4];
    CompressJob job;
    EngineResult result;
    engine::Scanner scanner;
    engine::BlockSink sink;
    // The match finder's skip links: derived from the chains of this run only, they
    // live here beside the front's areas.
    uint16_t chain_skip[engine::WINDOW_SIZE];
    // Set for objects from new_compressor: the areas are the object's own.
    uint8_t* own_areas;
};

// Points the scanner and its match finder at the object's areas.
void wire_scanner(CompressorState& state, uint16_t compression_index);

}  // namespace morva
