// Huffman code lengths for the block writer.
//
// The lengths come from a fixed procedure whose tie order is part of the output:
// leaves sorted by weight, equal weights with the higher symbol first; each new
// internal node goes behind every node of its weight. The tree has no depth cap, but
// the stream allows at most 16 bits per code and no main code that has lengths 1 and
// 16 together. Only for the rare blocks whose counts would break that, the counts are
// halved (w -> 1 + w / 2, which keeps every used symbol used) and the tree is built
// again by the same procedure until the lengths fit.
#pragma once

#include <cstdint>

namespace morva::engine {

inline constexpr uint32_t MAX_HUFFMAN_SYMBOLS = 512;

struct HuffmanWork {
    uint16_t leaf_symbol[MAX_HUFFMAN_SYMBOLS];
    uint16_t weight[2 * MAX_HUFFMAN_SYMBOLS];
    uint16_t parent[2 * MAX_HUFFMAN_SYMBOLS];
    uint8_t depth[2 * MAX_HUFFMAN_SYMBOLS];
    uint16_t scaled[MAX_HUFFMAN_SYMBOLS];
};

// The plain procedure: lengths for counts[0..n), no depth cap. Returns the longest.
uint32_t build_code_lengths(const uint16_t* counts, uint32_t n, uint8_t* lengths, HuffmanWork& work);

// Lengths the stream can carry: the plain procedure's whenever they fit (at most 16
// bits, and for the main code not 1 and 16 together), otherwise built from scaled
// counts as described above.
void build_stream_code_lengths(const uint16_t* counts, uint32_t n, bool main_code, uint8_t* lengths,
                               HuffmanWork& work);

}  // namespace morva::engine
