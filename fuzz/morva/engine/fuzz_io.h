// Minimal front for the engine fuzz targets: work areas, a source, output blocks and
// an input window of a chosen piece size, each sized exactly so that the sanitizers
// catch any access outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine_fuzz {

struct Expanded {
    uint16_t code;
    std::vector<uint8_t> output;
};

// Compresses data; the output block size varies the block changes.
std::vector<uint8_t> compress(const uint8_t* data, size_t size, uint16_t index, uint32_t output_block,
                              uint16_t* code);
Expanded expand(const uint8_t* data, size_t size, uint32_t input_piece, uint8_t area_fill);

}  // namespace engine_fuzz
