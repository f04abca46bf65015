/*
 * Turns the packer's symbol counts into a prefix code and writes a stream in that code. estimate
 * must run first: it scales the weights, builds the tree in nodes_ and fills length_ and code_,
 * trying again with a lower ceiling while a code would be longer than 16 bits. write_tree and
 * SqueezeEncoder then only read that result. The encoder puts the tree into its piece buffer,
 * appends code bits through a 64-bit accumulator and garbles each piece on its way out.
 */
#include "brenk/coders/squeezer.h"

#include <algorithm>

#include "common/endian.h"

namespace brenk {

std::uint32_t Squeezer::estimate(std::uint32_t* counts) {
    for (std::uint32_t s = 0; s < SYMBOL_COUNT; ++s) {
        const std::uint32_t c = counts[s];
        nodes_[s] = Node{static_cast<std::uint16_t>(c < 65536 ? c : 65535), 0, NONE, NONE};
    }
    // The end symbol occurs once, so it always gets a code.
    nodes_[END_SYMBOL].weight = static_cast<std::uint16_t>(nodes_[END_SYMBOL].weight + 1);
    // This changes the caller's array, so a second call with the same counts would count the end
    // symbol twice.
    counts[END_SYMBOL] += 1;

    std::uint16_t ceiling = 65535;
    for (;;) {
        scale(ceiling);
        ceiling = static_cast<std::uint16_t>(ceiling >> 1);
        build_tree();
        std::fill(length_, length_ + SYMBOL_COUNT, 0);
        std::fill(code_, code_ + SYMBOL_COUNT, 0);
        if (assign_codes(root_, 0, 0)) break;
    }

    std::uint32_t bits = 0;
    // The full counts are used, not the scaled weights, so the size is exact. Counts of 3, 1 and,
    // for the end symbol, 1 give code lengths 1, 2 and 2: 7 bits or one byte, plus two records of
    // 4 bytes and the 2-byte node count, 11 in all.
    for (std::uint32_t s = 0; s < SYMBOL_COUNT; ++s) bits += length_[s] * counts[s];
    return (bits + 7) / 8 + 4 * std::uint32_t{inner_nodes()} + 2;
}

// Keeps the sum of the weights within the 16-bit fields in which build_tree adds them. The divisor
// is one more than the number of times the running sum passes the ceiling: a total of 150000
// against 65535 passes it twice, so the weights are divided by 3.
void Squeezer::scale(std::uint16_t ceiling) {
    std::uint16_t divisor;
    bool raised;
    do {
        std::uint16_t overflow = 0;
        std::uint16_t sum = 0;
        for (std::uint32_t s = 0; s < SYMBOL_COUNT; ++s) {
            if (nodes_[s].weight > static_cast<std::uint16_t>(ceiling - sum)) ++overflow;
            sum = static_cast<std::uint16_t>(sum + nodes_[s].weight);
        }
        divisor = static_cast<std::uint16_t>(overflow + 1);
        // No symbol that occurs may drop to weight 0.
        raised = false;
        for (std::uint32_t s = 0; s < SYMBOL_COUNT; ++s) {
            const std::uint16_t w = nodes_[s].weight;
            if (w != 0 && w < divisor) {
                // A raised weight adds to the sum, so the divisor is worked out again until a
                // round raises nothing.
                nodes_[s].weight = divisor;
                raised = true;
            }
        }
    } while (raised);
    if (divisor > 1) {
        for (std::uint32_t s = 0; s < SYMBOL_COUNT; ++s) {
            nodes_[s].weight = static_cast<std::uint16_t>(nodes_[s].weight / divisor);
        }
    }
}

bool Squeezer::greater(std::uint16_t a, std::uint16_t b) const {
    const Node& x = nodes_[a];
    const Node& y = nodes_[b];
    return x.weight > y.weight || (x.weight == y.weight && x.depth > y.depth);
}

// Moves heap_[top] down until neither child is smaller; bottom is the last valid index, not a
// count.
void Squeezer::sift_down(std::size_t top, std::size_t bottom) {
    std::size_t k = top;
    for (;;) {
        std::size_t j = 2 * k + 1;
        if (j > bottom) return;
        if (j < bottom && greater(heap_[j], heap_[j + 1])) ++j;
        if (!greater(heap_[k], heap_[j])) return;
        std::swap(heap_[k], heap_[j]);
        k = j;
    }
}

void Squeezer::build_tree() {
    heap_size_ = 0;
    for (std::uint16_t s = 0; s < SYMBOL_COUNT; ++s) {
        if (nodes_[s].weight != 0) heap_[heap_size_++] = s;
    }
    const std::size_t n = heap_size_;
    if (n >= 2) {
        for (std::size_t i = (n - 2) / 2 + 1; i-- > 0;) sift_down(i, n - 1);
    }

    std::uint16_t next = SYMBOL_COUNT;
    // If only the end symbol occurs, the root is leaf 256: its code has 0 bits and the tree has no
    // records.
    root_ = heap_size_ > 0 ? heap_[0] : 0;
    while (heap_size_ > 1) {
        const std::uint16_t left = heap_[0];
        // The last entry replaces the smallest, which brings the second smallest to the top; the
        // new node then overwrites that one, so the heap loses one entry a round.
        heap_[0] = heap_[--heap_size_];
        sift_down(0, heap_size_ - 1);
        const std::uint16_t right = heap_[0];
        const Node& l = nodes_[left];
        const Node& r = nodes_[right];
        nodes_[next] = Node{static_cast<std::uint16_t>(l.weight + r.weight),
                            static_cast<std::int16_t>(1 + std::max(l.depth, r.depth)), left, right};
        heap_[0] = next;
        sift_down(0, heap_size_ - 1);
        root_ = next++;
    }
}

// Bit number level of path holds the turn taken at that level, so the first turn is the lowest
// bit: right, left, right gives 5.
bool Squeezer::assign_codes(std::uint16_t node, std::uint32_t level, std::uint16_t path) {
    if (node < SYMBOL_COUNT) {
        if (level > 16) return false;
        length_[node] = static_cast<std::uint8_t>(level);
        code_[node] = static_cast<std::uint16_t>(path & ((1u << level) - 1));
        return true;
    }
    // A path deeper than 16 cannot be coded; no need to walk on.
    if (level >= 16) return false;
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << level);
    return assign_codes(nodes_[node].left, level + 1, static_cast<std::uint16_t>(path & ~bit)) &&
           assign_codes(nodes_[node].right, level + 1, static_cast<std::uint16_t>(path | bit));
}

std::size_t Squeezer::write_tree(std::uint8_t* out) const {
    const std::uint16_t n = inner_nodes();
    common::store_le16(out, n);
    std::size_t pos = 2;
    auto ref = [&](std::uint16_t child) -> std::uint16_t {
        // Inner nodes are numbered upward as they are made, the root last, so the distance from
        // root_ is the record index. Leaf 65 becomes 0xFFBE.
        return child < SYMBOL_COUNT ? static_cast<std::uint16_t>(~child)
                                    : static_cast<std::uint16_t>(root_ - child);
    };
    for (std::uint16_t i = 0; i < n; ++i) {
        const Node& node = nodes_[root_ - i];
        common::store_le16(out + pos, ref(node.left));
        common::store_le16(out + pos + 2, ref(node.right));
        pos += 4;
    }
    return pos;
}

SqueezeEncoder::SqueezeEncoder(Host& host, Garbler& garbler, const Squeezer& code,
                               std::uint8_t* piece, std::size_t piece_size)
    : host_(host), garbler_(garbler), code_(code), piece_(piece), piece_size_(piece_size) {
    used_ = code.write_tree(piece_);
}

// packed must be the stream that was counted: a byte with no count has code length 0 and would
// vanish from the output.
void SqueezeEncoder::encode(const std::uint8_t* packed, std::size_t count) {
    std::uint64_t bits = bits_;
    std::uint32_t n = bit_count_;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t s = packed[i];
        bits |= std::uint64_t{code_.code(s)} << n;
        // n is below 32 before this and a code adds at most 16, so the 64-bit accumulator cannot
        // overflow.
        n += code_.code_length(s);
        if (n >= 32) {
            if (used_ + 4 > piece_size_) flush_piece();
            common::store_le32(piece_ + used_, static_cast<std::uint32_t>(bits));
            used_ += 4;
            bits >>= 32;
            n -= 32;
        }
    }
    bits_ = bits;
    bit_count_ = n;
}

std::uint32_t SqueezeEncoder::finish() {
    bits_ |= std::uint64_t{code_.code(END_SYMBOL)} << bit_count_;
    bit_count_ += code_.code_length(END_SYMBOL);
    while (bit_count_ > 0) {
        if (used_ == piece_size_) flush_piece();
        piece_[used_++] = static_cast<std::uint8_t>(bits_);
        bits_ >>= 8;
        bit_count_ = bit_count_ > 8 ? bit_count_ - 8 : 0;
    }
    flush_piece();
    return written_;
}

void SqueezeEncoder::flush_piece() {
    // Garbling is done in place; the garbler keeps its password position from piece to piece.
    garbler_.apply(piece_, used_);
    host_.out_write(piece_, used_);
    written_ += static_cast<std::uint32_t>(used_);
    used_ = 0;
}

}  // namespace brenk
