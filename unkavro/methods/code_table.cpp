// Builds the two-level lookup tables of CodeTable (see code_table.h).
#include "unkavro/methods/code_table.h"

#include <algorithm>

namespace unkavro {
namespace {

uint32_t reverse_bits(uint32_t v, uint32_t n) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < n; ++i) {
        r = (r << 1) | (v & 1);
        v >>= 1;
    }
    return r;
}

}  // namespace

void CodeTable::make_codes(const uint8_t* lengths, uint32_t count, uint16_t* codes) {
    // Stable order by length, then walk it from the end: the longest, highest
    // symbol gets 0, and each step adds one unit of the length before it.
    std::vector<uint16_t> order(count);
    for (uint32_t s = 0; s < count; ++s) order[s] = static_cast<uint16_t>(s);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint16_t a, uint16_t b) { return lengths[a] < lengths[b]; });
    uint16_t code = 0;
    uint16_t increment = 0;
    uint32_t last_length = 0;
    for (uint32_t i = count; i-- > 0;) {
        const uint32_t s = order[i];
        code = static_cast<uint16_t>(code + increment);
        if (lengths[s] != last_length) {
            last_length = lengths[s];
            increment = static_cast<uint16_t>(1u << (16 - last_length));
        }
        codes[s] = code;
    }
}

void CodeTable::build(const uint8_t* lengths, uint32_t count, uint32_t root_bits) {
    root_bits_ = root_bits;
    std::vector<uint16_t> codes(count);
    make_codes(lengths, count, codes.data());

    // Stream-order (reversed) code of each symbol, limited to its length.
    std::vector<uint32_t> rev(count);
    for (uint32_t s = 0; s < count; ++s) rev[s] = reverse_bits(static_cast<uint32_t>(codes[s]) >> (16 - lengths[s]), lengths[s]);

    // Width of each second-level table: the longest code under the link.
    const uint32_t root_size = 1u << root_bits;
    std::vector<uint8_t> sub_bits(root_size, 0);
    for (uint32_t s = 0; s < count; ++s) {
        if (lengths[s] > root_bits) {
            uint8_t& w = sub_bits[rev[s] & (root_size - 1)];
            w = std::max<uint8_t>(w, static_cast<uint8_t>(lengths[s] - root_bits));
        }
    }
    // The second-level tables split the 16-bit code space, so they fit in 2^16 entries.
    uint32_t total = root_size;
    for (uint32_t p = 0; p < root_size; ++p)
        if (sub_bits[p] != 0) total += 1u << sub_bits[p];
    entries_.assign(total, KIND_INVALID);
    uint32_t next = root_size;
    for (uint32_t p = 0; p < root_size; ++p) {
        if (sub_bits[p] != 0) {
            entries_[p] = (next << 16) | KIND_LINK | sub_bits[p];
            next += 1u << sub_bits[p];
        }
    }

    // Longest codes first, and among equal lengths the highest symbol first, so
    // shorter codes and lower symbols win where a damaged tree makes codes collide.
    std::vector<uint16_t> order(count);
    for (uint32_t s = 0; s < count; ++s) order[s] = static_cast<uint16_t>(s);
    std::stable_sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
        if (lengths[a] != lengths[b]) return lengths[a] > lengths[b];
        return a > b;
    });
    for (const uint16_t s : order) {
        const uint32_t len = lengths[s];
        if (len <= root_bits) {
            const uint32_t entry = (static_cast<uint32_t>(s) << 16) | KIND_SYMBOL | len;
            for (uint32_t i = rev[s]; i < root_size; i += 1u << len) entries_[i] = entry;
        } else {
            const uint32_t link = entries_[rev[s] & (root_size - 1)];
            if ((link & KIND_MASK) != KIND_LINK) continue;  // covered by a shorter code
            const uint32_t base = link >> 16;
            const uint32_t size = 1u << (link & 0xFF);
            const uint32_t extra = len - root_bits;
            const uint32_t entry = (static_cast<uint32_t>(s) << 16) | KIND_SYMBOL | extra;
            for (uint32_t i = rev[s] >> root_bits; i < size; i += 1u << extra) entries_[base + i] = entry;
        }
    }
}

}  // namespace unkavro
