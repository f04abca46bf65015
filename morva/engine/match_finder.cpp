// Chain walk, insertion and retirement of the match finder.
#include "morva/engine/match_finder.h"

#include <bit>

namespace morva::engine {

static_assert(std::endian::native == std::endian::little, "the word compares below assume a little-endian host");

void match_finder_start(MatchFinder& mf, uint32_t filled) {
    std::memset(mf.hash_count, 0xFF, HASH_SIZE * sizeof(uint16_t));
    std::memset(mf.chain_prev, 0, filled * sizeof(uint16_t));
}

namespace {

// Equal bytes at a and b, at most `most`.
inline uint32_t equal_run(const uint8_t* a, const uint8_t* b, uint32_t most) {
    uint32_t n = 0;
    while (n < most) {
        uint64_t diff = load64(a + n) ^ load64(b + n);
        if (diff != 0) {
            n += static_cast<uint32_t>(std::countr_zero(diff)) >> 3;
            return n < most ? n : most;
        }
        n += 8;
    }
    return most;
}

}  // namespace

uint32_t find_match(MatchFinder& mf, uint32_t p, uint32_t avail) {
    const uint8_t* const window = mf.window;
    uint16_t* const chain_prev = mf.chain_prev;
    const uint8_t* const here = window + p;
    const uint32_t h = hash3(here);
    const uint16_t count = static_cast<uint16_t>(mf.hash_count[h] + 1);
    mf.hash_count[h] = count;
    if (count == 0) {
        mf.hash_head[h] = static_cast<uint16_t>(p);
        return 0;
    }
    uint32_t candidates = count < mf.max_candidates ? count : mf.max_candidates;
    uint32_t x = mf.hash_head[h];
    mf.hash_head[h] = static_cast<uint16_t>(p);
    chain_prev[p] = static_cast<uint16_t>(x);

    // Offsets 0 to limit-1 lie inside the source; offset 2 is equal by the hash
    // property only if it lies inside too.
    const uint32_t limit = avail < MAX_MATCH ? avail : MAX_MATCH;
    if (limit < MIN_MATCH) return 0;

    const uint16_t head2 = load16(here);
    uint32_t best = 0;
    uint32_t best_x = 0;
    uint16_t* link = &chain_prev[p];  // the link that points to x
    // Until a match is held, a candidate needs only its first two bytes equal.
    for (; candidates > 0; --candidates) {
        if (load16(window + x) == head2) break;
        link = &chain_prev[x];
        x = *link;
    }
    // From then on it also needs the pair at the held best's end (tested first, as
    // it fails far more often); the walk order and the count stay the same.
    uint16_t best_end2 = 0;
    const uint8_t* best_end = window;
    for (; candidates > 0; --candidates) {
        const uint8_t* there = window + x;
        if (best == 0 || (load16(best_end + x) == best_end2 && load16(there) == head2)) {
            uint32_t length = MIN_MATCH + equal_run(there + 3, here + 3, limit - MIN_MATCH);
            if (length == MAX_MATCH) {
                *link = chain_prev[x];
                chain_prev[x] = UNLINKED;
                --mf.hash_count[h];
                mf.match_distance = (p - x) & WINDOW_MASK;
                return MAX_MATCH;
            }
            if (length > best) {
                best = length;
                best_x = x;
                // A longer match needs the byte at offset `best` inside the source.
                if (best >= limit) break;
                best_end2 = load16(here + best - 1);
                best_end = window + best - 1;
            }
        }
        link = &chain_prev[x];
        x = *link;
    }
    if (best == 0) return 0;
    uint32_t distance = (p - best_x) & WINDOW_MASK;
    if (best == MIN_MATCH && distance >= NEAR_TRIPLE_LIMIT) return 0;
    mf.match_distance = distance;
    return best;
}

void insert_positions(MatchFinder& mf, uint32_t p, uint32_t n) {
    const uint8_t* const window = mf.window;
    uint16_t* const head = mf.hash_head;
    uint16_t* const counts = mf.hash_count;
    uint16_t* const chain_prev = mf.chain_prev;
    for (uint32_t i = 1; i <= n; ++i) {
        uint32_t q = (p + i) & WINDOW_MASK;
        uint32_t h = hash3(window + q);
        uint16_t count = static_cast<uint16_t>(counts[h] + 1);
        counts[h] = count;
        if (count != 0) chain_prev[q] = head[h];
        head[h] = static_cast<uint16_t>(q);
    }
}

void retire_block(MatchFinder& mf, uint32_t start) {
    for (uint32_t q = start; q < start + 512; ++q) {
        if (mf.chain_prev[q] == UNLINKED) {
            mf.chain_prev[q] = 0;
        } else {
            --mf.hash_count[hash3(mf.window + q)];
        }
    }
}

}  // namespace morva::engine
