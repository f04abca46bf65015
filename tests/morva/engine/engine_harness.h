// Drives the engine the way the front does: fixed work areas, a source read through
// read_source, output into blocks of an OutputWindow, input through an InputWindow.
// The callbacks are plain functions, so the harness keeps one static context; tests
// set its knobs (block size, abort points, area fill) before a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "morva/engine/engine.h"

namespace engine_test {

using Bytes = std::vector<uint8_t>;

struct CompressRun {
    uint16_t code;
    uint32_t bytes_in;
    uint32_t bytes_out;
    Bytes stream;                  // every byte stored into the output blocks
    uint32_t block_full_calls;
    uint32_t progress_calls;
    std::vector<uint32_t> progress_out;  // bytes_written at each report
};

struct CompressOptions {
    uint16_t compression_index = 300;
    uint32_t output_block = 24576;   // size of each output block
    uint32_t abort_progress_at = 0;  // 1-based report that answers CALLBACK_ABORT, 0 none
    uint32_t abort_block_full_at = 0;
    int area_fill = -1;              // byte written over all work areas first, -1 keeps them
};

struct ExpandRun {
    uint16_t code;
    Bytes output;
    std::vector<uint32_t> write_sizes;
    uint32_t refill_calls;
};

struct ExpandOptions {
    uint32_t input_chunk = 32768;  // bytes handed per refill
    uint32_t abort_refill_at = 0;  // 1-based refill that answers CALLBACK_ABORT
    int area_fill = -1;
};

CompressRun compress(const Bytes& source, const CompressOptions& options = {});
ExpandRun expand(const Bytes& stream, const ExpandOptions& options = {});

// Fills the compressor's work areas with the given byte (as an earlier member would).
void fill_compress_areas(uint8_t value);
// Runs a member through the compressor only to leave its bytes in the work areas.
void leave_in_areas(const Bytes& source);

Bytes text_sample(size_t size, uint32_t seed);
Bytes random_bytes(size_t size, uint32_t seed);

}  // namespace engine_test

namespace engine_test {
// A sequence in which no two-byte pair repeats (up to 65,536 bytes), so no match can
// qualify and the compressor emits only literals.
Bytes unique_pairs(size_t size);
}  // namespace engine_test
