// Builds Huffman code lengths with the tie order the stream's encoder has always used.
//
// The procedure is described as insertion into one sorted list; since all leaves are
// inserted first and internal nodes are created with non-decreasing weights, that list
// is exactly the merge of the sorted leaves with the queue of internal nodes, a tie
// going to the leaf. Two queues give the same tree in O(n log n).
#include "morva/engine/huffman_build.h"

#include <algorithm>

namespace morva::engine {

uint32_t build_code_lengths(const uint16_t* counts, uint32_t n, uint8_t* lengths, HuffmanWork& work) {
    uint32_t leaves = 0;
    for (uint32_t i = 0; i < n; ++i) {
        lengths[i] = 0;
        if (counts[i] != 0) work.leaf_symbol[leaves++] = static_cast<uint16_t>(i);
    }
    if (leaves == 0) return 0;
    if (leaves == 1) {
        lengths[work.leaf_symbol[0]] = 1;
        return 1;
    }
    // Ascending weight; among equal weights the later symbol comes first.
    std::sort(work.leaf_symbol, work.leaf_symbol + leaves, [counts](uint16_t a, uint16_t b) {
        return counts[a] != counts[b] ? counts[a] < counts[b] : a > b;
    });
    for (uint32_t i = 0; i < leaves; ++i) work.weight[i] = counts[work.leaf_symbol[i]];

    // Nodes 0..leaves-1 are the sorted leaves, then internal nodes in creation order.
    uint32_t next_leaf = 0;
    uint32_t next_internal = leaves;
    uint32_t created = leaves;
    auto take_smallest = [&]() -> uint32_t {
        if (next_leaf < leaves && (next_internal == created || work.weight[next_leaf] <= work.weight[next_internal]))
            return next_leaf++;
        return next_internal++;
    };
    for (uint32_t merges = 0; merges + 1 < leaves; ++merges) {
        uint32_t a = take_smallest();
        uint32_t b = take_smallest();
        work.weight[created] = static_cast<uint16_t>(work.weight[a] + work.weight[b]);
        work.parent[a] = static_cast<uint16_t>(created);
        work.parent[b] = static_cast<uint16_t>(created);
        ++created;
    }
    uint32_t root = created - 1;
    work.depth[root] = 0;
    uint32_t longest = 0;
    for (uint32_t node = root; node-- > 0;) {
        work.depth[node] = static_cast<uint8_t>(work.depth[work.parent[node]] + 1);
        if (node < leaves) {
            lengths[work.leaf_symbol[node]] = work.depth[node];
            longest = std::max<uint32_t>(longest, work.depth[node]);
        }
    }
    return longest;
}

namespace {

bool fits_stream(const uint8_t* lengths, uint32_t n, uint32_t longest, bool main_code) {
    if (longest > 16) return false;
    if (!main_code || longest < 16) return true;
    for (uint32_t i = 0; i < n; ++i)
        if (lengths[i] == 1) return false;
    return true;
}

}  // namespace

void build_stream_code_lengths(const uint16_t* counts, uint32_t n, bool main_code, uint8_t* lengths,
                               HuffmanWork& work) {
    uint32_t longest = build_code_lengths(counts, n, lengths, work);
    if (fits_stream(lengths, n, longest, main_code)) return;
    for (uint32_t i = 0; i < n; ++i) work.scaled[i] = counts[i];
    do {
        for (uint32_t i = 0; i < n; ++i)
            if (work.scaled[i] != 0) work.scaled[i] = static_cast<uint16_t>(1 + work.scaled[i] / 2);
        longest = build_code_lengths(work.scaled, n, lengths, work);
    } while (!fits_stream(lengths, n, longest, main_code));
}

}  // namespace morva::engine
