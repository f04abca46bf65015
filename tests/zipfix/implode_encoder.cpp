// Code lengths come from a Huffman construction over the token counts (every
// symbol counted at least once, as every symbol needs a length), flattened until
// no code is longer than 16 bits. Codes then follow from the lengths alone: sorted
// by length and symbol, the last symbol gets 0 and each one before it the next
// value in its own length. A code is sent first bit first.
#include "implode_encoder.h"

#include <algorithm>
#include <queue>

#include "bit_writer.h"

namespace zipfix {
namespace {

// Turns bytes or a ready token list into an imploded stream in two passes: the first counts
// literal, length and distance symbols, the second writes them with codes built in between.
// implode only parses and hands its tokens to implode_tokens, where both passes run. For each
// tree, one list of bit lengths, fitted here or forced by the caller, both yields the codes and is
// sent ahead of the tokens. complete_lengths stands apart and makes lists fit for forcing.
std::vector<uint8_t> huffman_lengths(std::vector<uint64_t> freq) {
    const size_t n = freq.size();
    for (;;) {
        for (auto& f : freq) f = std::max<uint64_t>(f, 1);
        // Nodes: leaves 0..n-1, internal ones after; parent links give the depths.
        std::vector<size_t> parent(2 * n, 0);
        using Item = std::pair<uint64_t, size_t>;
        // A min-heap of (count, node) pairs. Equal counts are ordered by node number, so the same
        // counts always give the same tree.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (size_t i = 0; i < n; ++i) heap.push({freq[i], i});
        size_t next = n;
        while (heap.size() > 1) {
            const Item a = heap.top();
            heap.pop();
            const Item b = heap.top();
            heap.pop();
            parent[a.second] = next;
            parent[b.second] = next;
            heap.push({a.first + b.first, next});
            ++next;
        }
        // The last node created is the root; a leaf's depth, counted by following parents up to
        // it, is its code length.
        const size_t root = next - 1;
        std::vector<uint8_t> lengths(n);
        uint32_t longest = 0;
        for (size_t i = 0; i < n; ++i) {
            uint32_t d = 0;
            for (size_t x = i; x != root; x = parent[x]) ++d;
            lengths[i] = static_cast<uint8_t>(d);
            longest = std::max(longest, d);
        }
        if (longest <= 16) return lengths;
        // Halving, rounded up, narrows the gap between counts and never reaches 0. At worst all
        // counts become 1, which gives a balanced tree (8 levels for 256 symbols), so the loop
        // ends.
        for (auto& f : freq) f = (f + 1) / 2;
    }
}

void put_tree(BitWriter& w, const std::vector<uint8_t>& lengths) {
    std::vector<uint8_t> runs;
    for (size_t i = 0; i < lengths.size();) {
        size_t j = i;
        while (j < lengths.size() && lengths[j] == lengths[i] && j - i < 16) ++j;
        // High four bits hold the run length less 1, low four the bit length less 1, hence the cap
        // of 16 on a run. 256 lengths of 8 become sixteen bytes of 0xF7.
        runs.push_back(static_cast<uint8_t>(((j - i - 1) << 4) | (lengths[i] - 1)));
        i = j;
    }
    // The count is sent less 1, so even 256 separate runs fit in a byte.
    w.put_byte(static_cast<uint8_t>(runs.size() - 1));
    for (uint8_t r : runs) w.put_byte(r);
}

struct Coder {
    std::vector<uint8_t> lengths;
    std::vector<uint16_t> codes;
    void put(BitWriter& w, uint32_t symbol) const {
        // Codes sit at the top of 16 bits and are shifted down first: length 2 with code 0x4000
        // becomes 1, sent as 0 then 1.
        w.put_code_msb_first(codes[symbol] >> (16 - lengths[symbol]), lengths[symbol]);
    }
};

Coder make_coder(const std::vector<uint8_t>& forced, const std::vector<uint64_t>& freq) {
    Coder c;
    c.lengths = forced.empty() ? huffman_lengths(freq) : forced;
    c.codes = implode_codes(c.lengths);
    return c;
}

}  // namespace

uint32_t implode_window(uint16_t flags) { return (flags & IMPLODE_BIG_WINDOW) ? 8192 : 4096; }
uint32_t implode_min_length(uint16_t flags) { return (flags & IMPLODE_LITERAL_TREE) ? 3 : 2; }
uint32_t implode_max_length(uint16_t flags) { return implode_min_length(flags) + 63 + 255; }

std::vector<uint16_t> implode_codes(const std::vector<uint8_t>& lengths) {
    std::vector<uint32_t> order(lengths.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stability keeps symbols of equal length in ascending order, which the code assignment relies
    // on.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return lengths[a] < lengths[b]; });
    std::vector<uint16_t> codes(lengths.size());
    uint32_t code = 0;
    uint32_t step = 0;
    uint32_t previous = 0;
    for (size_t k = order.size(); k-- > 0;) {
        const uint32_t s = order[k];
        // The step added is that of the symbol handled just before. Lengths 1, 2, 2 are walked
        // from the last: symbol 2 gets 0x0000, symbol 1 gets 0x4000, symbol 0 gets 0x8000, so the
        // codes are 1, 01 and 00.
        code = (code + step) & 0xFFFF;
        if (lengths[s] != previous) {
            previous = lengths[s];
            step = 1u << (16 - previous);
        }
        codes[s] = static_cast<uint16_t>(code);
    }
    return codes;
}

std::vector<uint8_t> complete_lengths(uint32_t count, const std::map<uint32_t, uint8_t>& fixed) {
    // Code space is counted in units of one 16-bit code; a code of length L takes 2^(16 - L) of
    // them.
    int64_t room = 65536;
    for (const auto& [s, len] : fixed) {
        if (s >= count || len < 1 || len > 16) return {};
        room -= int64_t{1} << (16 - len);
    }
    const int64_t free_symbols = static_cast<int64_t>(count) - static_cast<int64_t>(fixed.size());
    // Each free symbol needs at least one unit, and with no free symbols the given lengths must
    // already fill the space.
    if (room < free_symbols || (free_symbols == 0 && room != 0)) return {};
    // Split the remaining room into exactly free_symbols powers of two (each at most 2^15).
    std::vector<int64_t> parts;
    for (int32_t b = 16; b >= 0; --b)
        if (room & (int64_t{1} << b)) parts.push_back(int64_t{1} << b);
    // Halving the largest part adds one part and keeps the sum. A part of 65536 must be split too,
    // since it would mean a length of 0.
    while (static_cast<int64_t>(parts.size()) < free_symbols || (!parts.empty() && parts.front() > 32768)) {
        std::sort(parts.begin(), parts.end(), std::greater<>());
        if (parts.front() == 1) return {};
        const int64_t p = parts.front() / 2;
        parts.front() = p;
        parts.push_back(p);
    }
    // There can be too many parts: two symbols with one fixed at 2 bits leave 32768 + 16384 for a
    // single symbol, which no one length covers.
    if (static_cast<int64_t>(parts.size()) != free_symbols) return {};
    std::sort(parts.begin(), parts.end(), std::greater<>());
    std::vector<uint8_t> lengths(count, 0);
    size_t k = 0;
    for (uint32_t s = 0; s < count; ++s) {
        auto it = fixed.find(s);
        if (it != fixed.end()) {
            lengths[s] = it->second;
        } else {
            // Length is 16 less the base-2 logarithm of the part: 256 gives 8. Parts are sorted
            // downwards, so lower free symbols get the shorter codes.
            int32_t len = 16;
            for (int64_t v = parts[k++]; v > 1; v >>= 1) --len;
            lengths[s] = static_cast<uint8_t>(len);
        }
    }
    return lengths;
}

std::vector<uint8_t> implode(const std::vector<uint8_t>& data, const ImplodeOptions& options) {
    ParseLimits limits;
    limits.window = implode_window(options.flags);
    // The parser looks up three bytes at a time, so 2-byte copies are not searched for even where
    // the flags allow them.
    limits.min_length = std::max<uint32_t>(3, implode_min_length(options.flags));
    limits.max_length = implode_max_length(options.flags);
    return implode_tokens(lz_parse(data, limits), options);
}

std::vector<uint8_t> implode_tokens(const std::vector<Token>& tokens, const ImplodeOptions& options) {
    const bool coded = (options.flags & IMPLODE_LITERAL_TREE) != 0;
    const uint32_t low_bits = (options.flags & IMPLODE_BIG_WINDOW) ? 7 : 6;
    const uint32_t min_len = implode_min_length(options.flags);

    std::vector<uint64_t> lit_freq(256, 0), len_freq(64, 0), dist_freq(64, 0);
    for (const Token& t : tokens) {
        if (t.length == 0) {
            ++lit_freq[t.literal];
        } else {
            // Lengths from min_len + 63 up share symbol 63. A length below min_len would wrap
            // around and land there too, so tokens must respect the minimum.
            ++len_freq[std::min<uint32_t>(t.length - min_len, 63)];
            ++dist_freq[(t.distance - 1) >> low_bits];
        }
    }
    const Coder lit = coded ? make_coder(options.literal_lengths, lit_freq) : Coder{};
    const Coder len = make_coder(options.length_lengths, len_freq);
    const Coder dist = make_coder(options.distance_lengths, dist_freq);

    BitWriter w;
    if (coded) put_tree(w, lit.lengths);
    put_tree(w, len.lengths);
    put_tree(w, dist.lengths);
    for (const Token& t : tokens) {
        if (t.length == 0) {
            w.put(1, 1);
            if (coded) {
                lit.put(w, t.literal);
            } else {
                w.put_byte(t.literal);
            }
            continue;
        }
        const uint32_t d = t.distance - 1;
        const uint32_t l = t.length - min_len;
        w.put(0, 1);
        // Low distance bits go out raw, ahead of the symbol for the high part. Distance 1000 with
        // 7 low bits: 999 = 7 * 128 + 103, so 103 and then symbol 7.
        w.put(d & ((1u << low_bits) - 1), low_bits);
        dist.put(w, d >> low_bits);
        len.put(w, std::min<uint32_t>(l, 63));
        // The extra byte follows symbol 63 even when it is 0, because a reader expects it after
        // that symbol.
        if (l >= 63) w.put_byte(static_cast<uint8_t>(l - 63));
    }
    return w.take();
}

}  // namespace zipfix
