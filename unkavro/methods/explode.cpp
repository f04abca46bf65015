// Explode: an LZ77 window of 4,096 or 8,192 bytes with prefix-coded lengths and
// distances, and literals that are either plain bytes or coded by a third tree.
//
// The trees come first, each as a run-length list of bit lengths; the codes follow
// from the lengths alone (code_table.h). Then each token is a flag bit: 1 for a
// literal, 0 for a copy given as the low distance bits, a distance code, a length
// code and, for the longest length code, one more byte.
#include <cstdint>
#include <memory>

#include "unkavro/methods/bit_reader.h"
#include "unkavro/methods/code_table.h"
#include "unkavro/methods/member_io.h"
#include "unkavro/methods/window_writer.h"

namespace unkavro {
namespace {

constexpr uint16_t FLAG_BIG_WINDOW = 0x02;
constexpr uint16_t FLAG_LITERAL_TREE = 0x04;
constexpr uint32_t LITERAL_ROOT_BITS = 10;
constexpr uint32_t LENGTH_ROOT_BITS = 9;
constexpr uint32_t DISTANCE_ROOT_BITS = 9;
constexpr int32_t LONGEST_LENGTH_SYMBOL = 63;

// Reads the run-length list of a tree of `count` symbols into lengths (1..16).
// A list that is too long, that runs past the last symbol, that the input cuts
// short, or that ends before every symbol has a length makes the tree bad.
bool read_tree(MemberStream& io, uint32_t count, uint8_t* lengths) {
    const int32_t k = io.next_input_byte();
    if (k < 0 || static_cast<uint32_t>(k) + 1 > count) return false;
    uint32_t symbol = 0;
    for (int32_t i = 0; i <= k; ++i) {
        const int32_t b = io.next_input_byte();
        if (b < 0) return false;
        const uint32_t run = (static_cast<uint32_t>(b) >> 4) + 1;
        if (symbol + run > count) return false;
        for (uint32_t r = 0; r < run; ++r) lengths[symbol++] = static_cast<uint8_t>((b & 0x0F) + 1);
    }
    return symbol == count;
}

struct ExplodeTrees {
    CodeTable literals;
    CodeTable lengths;
    CodeTable distances;
};

bool read_trees(MemberStream& io, bool coded_literals, ExplodeTrees& trees) {
    uint8_t lengths[256];
    if (coded_literals) {
        if (!read_tree(io, 256, lengths)) return false;
        trees.literals.build(lengths, 256, LITERAL_ROOT_BITS);
    }
    uint8_t length_lengths[64];
    uint8_t distance_lengths[64];
    if (!read_tree(io, 64, length_lengths) || !read_tree(io, 64, distance_lengths)) return false;
    trees.lengths.build(length_lengths, 64, LENGTH_ROOT_BITS);
    trees.distances.build(distance_lengths, 64, DISTANCE_ROOT_BITS);
    return true;
}

// The token loop, with the literal kind fixed per instantiation. Its state sits
// in locals so that stores into the window cannot make the compiler reload it.
template <bool CodedLiterals>
void decode_tokens(BitReader bits, const ExplodeTrees& trees, WindowWriter& win, uint32_t low_bits,
                   uint32_t min_length) {
    const CodeTable::View literals = trees.literals.view();
    const CodeTable::View lengths = trees.lengths.view();
    const CodeTable::View distances = trees.distances.view();
    uint8_t* const window = win.base();
    uint32_t pos = win.start();
    uint32_t limit = win.limit();
    for (;;) {
        if (pos >= limit && !win.advance(pos, limit)) break;
        bits.refill();
        if (bits.bits() <= 0) break;
        if (bits.take(1) != 0) {
            int32_t literal;
            if constexpr (CodedLiterals) {
                literal = literals.decode(bits);
                if (literal < 0) break;
            } else {
                literal = static_cast<int32_t>(bits.take(8));
            }
            window[pos++] = static_cast<uint8_t>(literal);
        } else {
            const uint32_t low = bits.take(low_bits);
            const int32_t distance_symbol = distances.decode(bits);
            if (distance_symbol < 0) break;
            const int32_t length_symbol = lengths.decode(bits);
            if (length_symbol < 0) break;
            uint32_t length = static_cast<uint32_t>(length_symbol) + min_length;
            if (length_symbol == LONGEST_LENGTH_SYMBOL) length += bits.take(8);
            const uint32_t distance = ((static_cast<uint32_t>(distance_symbol) << low_bits) | low) + 1;
            window_copy(window + pos, distance, length);
            pos += length;
        }
    }
    win.finish(pos, bits);
}

}  // namespace

void explode(MemberStream& io, const MethodParams& params) {
    io.announce(MemberAction::exploding);
    io.begin_input(params.compressed_size, params.uncompressed_size);

    const bool coded_literals = (params.flags & FLAG_LITERAL_TREE) != 0;
    const bool big_window = (params.flags & FLAG_BIG_WINDOW) != 0;
    const uint32_t history = big_window ? 8192 : 4096;
    const uint32_t low_bits = big_window ? 7 : 6;
    const uint32_t min_length = coded_literals ? 3 : 2;

    auto trees = std::make_unique<ExplodeTrees>();
    if (!read_trees(io, coded_literals, *trees)) {
        io.bad_data(false);
        io.flush_output();
        return;
    }

    BitReader bits(io);
    WindowWriter win(io, history);
    if (coded_literals) {
        decode_tokens<true>(bits, *trees, win, low_bits, min_length);
    } else {
        decode_tokens<false>(bits, *trees, win, low_bits, min_length);
    }
}

}  // namespace unkavro
