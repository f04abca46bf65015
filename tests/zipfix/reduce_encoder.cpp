// The copy stage writes 144, a byte holding the length (less 3, up to the factor's
// mask) under the high distance bits, an extra length byte when the mask is full,
// and the low distance byte; 144, 0 is a literal 144. A copy whose first byte would
// be 0 (length 3 within 256 bytes) cannot be told from that, so the parser avoids it.
// Follower sets are then chosen per previous byte by the bits they save.
#include "reduce_encoder.h"

#include <algorithm>
#include <array>

#include "bit_writer.h"

namespace zipfix {
namespace {

uint32_t width_for(uint32_t count) {
    uint32_t b = 1;
    while ((1u << b) < count) ++b;
    return b;
}

std::vector<uint8_t> copy_stage(const std::vector<Token>& tokens, uint32_t factor) {
    const uint32_t mask = 255u >> factor;
    std::vector<uint8_t> out;
    for (const Token& t : tokens) {
        if (t.length == 0) {
            out.push_back(t.literal);
            if (t.literal == 144) out.push_back(0);
            continue;
        }
        const uint32_t d = t.distance - 1;
        const uint32_t l = t.length - 3;
        const uint32_t first = ((d >> 8) << (8 - factor)) | (l < mask ? l : mask);
        out.push_back(144);
        out.push_back(static_cast<uint8_t>(first));
        if (l >= mask) out.push_back(static_cast<uint8_t>(l - mask));
        out.push_back(static_cast<uint8_t>(d & 0xFF));
    }
    return out;
}

}  // namespace

uint32_t reduce_max_distance(uint32_t factor) { return 256u << factor; }
uint32_t reduce_max_length(uint32_t factor) { return (255u >> factor) + 3 + 255; }

std::vector<uint8_t> reduce(const std::vector<uint8_t>& data, uint32_t factor, const ReduceOptions& options) {
    ParseLimits limits;
    limits.window = reduce_max_distance(factor);
    limits.min_length = 3;
    limits.max_length = reduce_max_length(factor);
    limits.near_distance = 256;
    limits.near_min_length = 4;
    return reduce_tokens(lz_parse(data, limits), factor, options);
}

std::vector<uint8_t> reduce_tokens(const std::vector<Token>& tokens, uint32_t factor, const ReduceOptions& options) {
    const std::vector<uint8_t> bytes = copy_stage(tokens, factor);

    // Count what follows each byte, then keep the set size that costs the fewest bits.
    std::vector<std::array<uint32_t, 256>> follows(256);
    for (auto& f : follows) f.fill(0);
    uint8_t prev = 0;
    for (uint8_t b : bytes) {
        ++follows[prev][b];
        prev = b;
    }
    std::vector<std::vector<uint8_t>> sets(256);
    for (uint32_t j = 0; j < 256; ++j) {
        if (std::find(options.empty_sets.begin(), options.empty_sets.end(), j) != options.empty_sets.end()) continue;
        std::vector<uint8_t> order;
        for (uint32_t c = 0; c < 256; ++c)
            if (follows[j][c] != 0) order.push_back(static_cast<uint8_t>(c));
        std::stable_sort(order.begin(), order.end(),
                         [&](uint8_t a, uint8_t b) { return follows[j][a] > follows[j][b]; });
        uint64_t total = 0;
        for (uint8_t c : order) total += follows[j][c];
        uint64_t best_cost = total * 8;
        size_t best_n = 0;
        uint64_t inside = 0;
        const size_t limit = std::min<size_t>(order.size(), options.max_followers);
        for (size_t n = 1; n <= limit; ++n) {
            inside += follows[j][order[n - 1]];
            const uint64_t cost = 8 * n + inside * (1 + width_for(static_cast<uint32_t>(n))) + (total - inside) * 9;
            if (cost < best_cost) {
                best_cost = cost;
                best_n = n;
            }
        }
        sets[j].assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(best_n));
    }

    BitWriter w;
    for (int32_t j = 255; j >= 0; --j) {
        w.put(static_cast<uint32_t>(sets[j].size()), 6);
        for (uint8_t c : sets[j]) w.put_byte(c);
    }
    prev = 0;
    for (uint8_t b : bytes) {
        const std::vector<uint8_t>& set = sets[prev];
        if (set.empty()) {
            w.put_byte(b);
        } else {
            auto it = std::find(set.begin(), set.end(), b);
            if (it == set.end()) {
                w.put(1, 1);
                w.put_byte(b);
            } else {
                w.put(0, 1);
                w.put(static_cast<uint32_t>(it - set.begin()), width_for(static_cast<uint32_t>(set.size())));
            }
        }
        prev = b;
    }
    return w.take();
}

}  // namespace zipfix
