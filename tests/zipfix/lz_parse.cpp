// Hash of the next three bytes, chains of earlier positions with the same hash,
// longest match within the chain depth; ties go to the nearest position.
#include "lz_parse.h"

namespace zipfix {

// Splits data into literals and copies, and turns such a list back into bytes. The parser takes
// the best copy at each position without looking ahead, then enters every position it passed into
// the chains, so later searches can start inside earlier copies.
std::vector<Token> lz_parse(const std::vector<uint8_t>& data, const ParseLimits& limits) {
    constexpr uint32_t HASH_BITS = 15;
    constexpr uint32_t NONE = 0xFFFFFFFFu;
    const size_t n = data.size();
    std::vector<uint32_t> head(1u << HASH_BITS, NONE);
    std::vector<uint32_t> prev(n, NONE);
    auto hash = [&](size_t p) {
        const uint32_t v = data[p] | (data[p + 1] << 8) | (data[p + 2] << 16);
        return (v * 2654435761u) >> (32 - HASH_BITS);
    };
    auto insert = [&](size_t p) {
        // The last two positions have no three bytes to hash.
        if (p + 2 >= n) return;
        const uint32_t h = hash(p);
        prev[p] = head[h];
        head[h] = static_cast<uint32_t>(p);
    };

    std::vector<Token> tokens;
    size_t pos = 0;
    while (pos < n) {
        uint32_t best_len = 0;
        uint32_t best_dist = 0;
        if (pos + 2 < n) {
            const uint32_t max_len = static_cast<uint32_t>(n - pos < limits.max_length ? n - pos : limits.max_length);
            uint32_t cand = head[hash(pos)];
            for (uint32_t depth = 0; cand != NONE && depth < limits.chain_depth; ++depth) {
                const uint32_t dist = static_cast<uint32_t>(pos - cand);
                // Chains run from newest to oldest, so all remaining candidates are farther still.
                if (dist > limits.window) break;
                // Bytes are compared directly, so hash collisions do no harm. The comparison may
                // run past pos, which yields overlapping copies.
                uint32_t len = 0;
                while (len < max_len && data[cand + len] == data[pos + len]) ++len;
                // A short near match is passed over, but a farther one of the same length can
                // still win.
                const uint32_t need = dist <= limits.near_distance ? limits.near_min_length : limits.min_length;
                if (len >= need && len > best_len) {
                    best_len = len;
                    best_dist = dist;
                    if (len == max_len) break;
                }
                cand = prev[cand];
            }
        }
        if (best_len >= limits.min_length) {
            tokens.push_back(Token{best_len, best_dist, 0});
            for (uint32_t i = 0; i < best_len; ++i) insert(pos + i);
            pos += best_len;
        } else {
            tokens.push_back(Token{0, 0, data[pos]});
            insert(pos);
            ++pos;
        }
    }
    return tokens;
}

// Copies go byte by byte so that they can read their own output: distance 1 repeats the last byte.
// A copy's distance must be at least 1.
std::vector<uint8_t> expand_tokens(const std::vector<Token>& tokens) {
    std::vector<uint8_t> out;
    for (const Token& t : tokens) {
        if (t.length == 0) {
            out.push_back(t.literal);
        } else {
            for (uint32_t i = 0; i < t.length; ++i) {
                // Before the start the history reads as zeros.
                out.push_back(out.size() >= t.distance ? out[out.size() - t.distance] : 0);
            }
        }
    }
    return out;
}

}  // namespace zipfix
