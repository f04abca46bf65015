// Squeezing (ARC method 4): a static Huffman code over the packed stream plus
// an end symbol, with the code tree stored in front of the code bits.
//
// The tree is built from the symbol counts of an earlier pass, so its size
// estimate is exact and the method choice can weigh it before any squeezed
// byte is made. Weights are scaled to 16 bits; a tree deeper than 16 levels
// is rebuilt from weights scaled to half the ceiling, which flattens it.
// Among equal weights the shallower tree is taken first, which keeps codes
// short.
//
// On disk: node count N, then N records of two 16-bit child references, left
// (bit 0) then right (bit 1), record 0 being the root; an inner child is its
// record index, a leaf for symbol s is NOT s. Code bits follow, least
// significant first, closed by the end symbol's code and zero padding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "brenk/coders/coders.h"
#include "brenk/coders/garble.h"
#include "brenk/coders/packer.h"

namespace brenk {

class Squeezer {
public:
    // Builds the code from counts (SYMBOL_COUNT entries; the end symbol's
    // count is raised by one here) and returns the squeezed size it gives.
    std::uint32_t estimate(std::uint32_t* counts);

    // Writes N and the node records to out (at most TREE_BYTES_MAX bytes);
    // returns the bytes written.
    static constexpr std::size_t TREE_BYTES_MAX = 2 + 4 * 256;
    std::size_t write_tree(std::uint8_t* out) const;

    std::uint8_t code_length(std::uint32_t symbol) const { return length_[symbol]; }
    std::uint16_t code(std::uint32_t symbol) const { return code_[symbol]; }

private:
    static constexpr std::uint16_t NONE = 0xFFFF;
    struct Node {
        std::uint16_t weight;
        std::int16_t depth;
        std::uint16_t left;
        std::uint16_t right;
    };

    void scale(std::uint16_t ceiling);
    void build_tree();
    bool greater(std::uint16_t a, std::uint16_t b) const;
    void sift_down(std::size_t top, std::size_t bottom);
    bool assign_codes(std::uint16_t node, std::uint32_t level, std::uint16_t path);
    std::uint16_t inner_nodes() const { return root_ >= 257 ? static_cast<std::uint16_t>(root_ - 256) : 0; }

    Node nodes_[2 * SYMBOL_COUNT - 1];
    std::uint16_t heap_[SYMBOL_COUNT];
    std::size_t heap_size_ = 0;
    std::uint16_t root_ = 0;
    std::uint8_t length_[SYMBOL_COUNT] = {};
    std::uint16_t code_[SYMBOL_COUNT] = {};
};

// Writes one squeezed entry's data: the tree, then the codes of the packed
// bytes it is given, then the end symbol. Bytes go to the archive garbled,
// a piece at a time.
class SqueezeEncoder {
public:
    // piece: scratch of piece_size bytes (at least Squeezer::TREE_BYTES_MAX + 8).
    SqueezeEncoder(Host& host, Garbler& garbler, const Squeezer& code, std::uint8_t* piece,
                   std::size_t piece_size);
    void encode(const std::uint8_t* packed, std::size_t count);
    // Ends the stream and returns the bytes written, tree included.
    std::uint32_t finish();

private:
    void put(std::uint32_t symbol);
    void flush_piece();

    Host& host_;
    Garbler& garbler_;
    const Squeezer& code_;
    std::uint8_t* piece_;
    std::size_t piece_size_;
    std::size_t used_ = 0;
    std::uint64_t bits_ = 0;
    std::uint32_t bit_count_ = 0;
    std::uint32_t written_ = 0;
};

}  // namespace brenk
