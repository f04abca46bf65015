/*
 * Runs the engine's compressor and expander entirely in memory. Each entry point loads the input
 * and empties the result in variables shared across this namespace, then hands the engine
 * callbacks that feed the input and collect the output through them. Calls in the same direction
 * must therefore not overlap. The work areas are allocated on first use, registered with the
 * engine once and kept for later calls.
 */
#include "fuzz_io.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "morva/engine/engine.h"

namespace engine_fuzz {
namespace {

using namespace morva;

constexpr uint32_t COMPRESS_SIZES[4] = {COMPRESS_TOKEN_AREA, COMPRESS_HASH_AREA, COMPRESS_WINDOW_AREA,
                                        COMPRESS_CHAIN_AREA};

std::vector<uint8_t*> compress_areas() {
    static std::vector<uint8_t*> areas = [] {
        std::vector<uint8_t*> a;
        // The trailing parentheses zero the area, but only at this first allocation; later runs
        // find what the last one left.
        for (uint32_t size : COMPRESS_SIZES) a.push_back(new uint8_t[size]());
        set_compress_areas(a.data());
        return a;
    }();
    return areas;
}

std::vector<uint8_t*> expand_areas() {
    static std::vector<uint8_t*> areas = [] {
        // Left uninitialised here because expand fills both areas before every run.
        std::vector<uint8_t*> a = {new uint8_t[EXPAND_TABLE_AREA], new uint8_t[EXPAND_WINDOW_AREA]};
        set_expand_areas(a.data());
        return a;
    }();
    return areas;
}

const uint8_t* src;
size_t src_size, src_pos;
std::vector<uint8_t> stream;
std::unique_ptr<uint8_t[]> block;
uint32_t block_size;
OutputWindow out;

uint16_t read_source(uint8_t* buffer, uint16_t count) {
    size_t n = std::min<size_t>(count, src_size - src_pos);
    if (n) std::memcpy(buffer, src + src_pos, n);
    src_pos += n;
    return static_cast<uint16_t>(n);
}
uint16_t block_full() {
    // Saves the bytes up to write_ptr, then rewinds the window so the engine goes on in the same
    // block.
    stream.insert(stream.end(), block.get(), out.write_ptr);
    out.write_ptr = block.get();
    out.end_ptr = block.get() + block_size;
    return 0;
}
uint16_t progress(uint32_t, uint32_t) { return 0; }

const uint8_t* packed;
size_t packed_size, packed_pos;
uint32_t piece;
std::unique_ptr<uint8_t[]> in_buffer;
InputWindow in;
std::vector<uint8_t> expanded;

uint16_t refill() {
    size_t n = std::min<size_t>(piece, packed_size - packed_pos);
    // At the end of the input the window stays as it was, with nothing new to read. Ten bytes in
    // pieces of 4 arrive as 4, 4 and 2.
    if (n == 0) return 0;
    in_buffer.reset(new uint8_t[n]);
    std::memcpy(in_buffer.get(), packed + packed_pos, n);
    packed_pos += n;
    in.read_ptr = in_buffer.get();
    in.end_ptr = in_buffer.get() + n;
    return 0;
}
uint16_t write_output(const uint8_t* bytes, uint16_t count) {
    expanded.insert(expanded.end(), bytes, bytes + count);
    return 0;
}

}  // namespace

std::vector<uint8_t> compress(const uint8_t* data, size_t size, uint16_t index, uint32_t output_block,
                              uint16_t* code) {
    compress_areas();
    src = data;
    src_size = size;
    src_pos = 0;
    stream.clear();
    block_size = output_block;
    block.reset(new uint8_t[output_block]);
    out = OutputWindow{block.get(), block.get() + output_block, block_full};
    CompressParams params{1, index, &out, read_source, progress};
    const EngineResult* r = compress_stream(&params);
    // block_full collected only the blocks handed over during the run; the last, usually partial
    // one is added here.
    stream.insert(stream.end(), block.get(), out.write_ptr);
    *code = r->code;
    return stream;
}

Expanded expand(const uint8_t* data, size_t size, uint32_t input_piece, uint8_t area_fill) {
    std::vector<uint8_t*> areas = expand_areas();
    // Overwriting what the last run left makes the result depend on the arguments alone.
    std::memset(areas[0], area_fill, EXPAND_TABLE_AREA);
    std::memset(areas[1], area_fill, EXPAND_WINDOW_AREA);
    packed = data;
    packed_size = size;
    packed_pos = 0;
    piece = input_piece;
    // The window starts with null pointers, so the first byte can come only through refill.
    in_buffer.reset();
    in = InputWindow{nullptr, nullptr, refill};
    expanded.clear();
    ExpandParams params{0, &in, write_output, progress};
    const EngineResult* r = expand_stream(&params);
    return Expanded{r->code, expanded};
}

}  // namespace engine_fuzz
