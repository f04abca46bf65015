// Chain walk, insertion and retirement of the match finder.
#include "morva/engine/match_finder.h"

#include <bit>

namespace morva::engine {

static_assert(std::endian::native == std::endian::little, "the word compares below assume a little-endian host");

void match_finder_start(MatchFinder& mf, uint32_t filled) {
    // A walk of at most four candidates takes them all from the links read at its
    // start and never reads chain_skip, so such a run need not keep it.
    mf.skip_links = mf.max_candidates > 4;
    for (uint32_t h = 0; h < HASH_SIZE; ++h) mf.hash[h].count = EMPTY_CHAIN;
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

// Takes x, the candidate at walk index k from p, out of its chain: the link that
// pointed to it skips it, and the skip links of the four positions before it are
// mended. Rare enough to find those by walking again from p. A link read from a
// position that is not live may be UNLINKED, so it is masked before it is followed;
// what comes of it is only used while the positions are live.
void unlink_candidate(MatchFinder& mf, uint32_t h, uint32_t p, uint32_t x, uint32_t k) {
    uint16_t* const chain_prev = mf.chain_prev;
    uint16_t* const chain_skip = mf.chain_skip;
    uint32_t before = p;   // its link points to x
    uint32_t before2 = p;  // its link points to before
    uint32_t before3 = p;  // its link points to before2
    uint32_t before4 = p;  // its link points to before3
    for (; k > 0; --k) {
        before4 = before3;
        before3 = before2;
        before2 = before;
        before = chain_prev[before];
    }
    const uint16_t after = chain_prev[x];
    const uint16_t after2 = chain_prev[after & WINDOW_MASK];
    chain_prev[before] = after;
    chain_skip[before] = chain_skip[x];
    if (before != p) {
        chain_skip[before2] = chain_prev[after2 & WINDOW_MASK];
        if (before2 != p) {
            chain_skip[before3] = after2;
            if (before3 != p) chain_skip[before4] = after;
        }
    }
    chain_prev[x] = UNLINKED;
    --mf.hash[h].count;
}

// Where a walk stands: the candidate in hand, the three after it, and the number of
// candidates left, the one in hand included.
struct Walk {
    size_t x;
    size_t next;
    size_t next2;
    size_t next3;
    uint32_t left;
};

// Steps on from the candidate in hand to the next one that `fits`, or returns false
// when the walk has no candidate left. The next three candidates are always in hand
// and the fourth comes through chain_skip, so four link loads are in flight instead of
// one; a value in hand is exact as long as it is a live candidate, and it is only
// looked at then. While more than four candidates are left, the next four all lie
// inside the walk, so they are taken with one budget test and without moving values
// between registers: each link load overwrites the candidate it was read from.
template <class Fits>
inline bool step_to_fitting(Walk& w, const uint16_t* chain_skip, Fits fits) {
    size_t a = w.x;
    size_t b = w.next;
    size_t c = w.next2;
    size_t d = w.next3;
    uint32_t left = w.left;
    while (left > 4) {
        a = chain_skip[a];
        if (fits(b)) {
            w = Walk{b, c, d, a, left - 1};
            return true;
        }
        b = chain_skip[b];
        if (fits(c)) {
            w = Walk{c, d, a, b, left - 2};
            return true;
        }
        c = chain_skip[c];
        if (fits(d)) {
            w = Walk{d, a, b, c, left - 3};
            return true;
        }
        d = chain_skip[d];
        if (fits(a)) {
            w = Walk{a, b, c, d, left - 4};
            return true;
        }
        left -= 4;
    }
    while (--left != 0) {
        size_t after = chain_skip[a];
        a = b;
        b = c;
        c = d;
        d = after;
        if (fits(a)) {
            w = Walk{a, b, c, d, left};
            return true;
        }
    }
    return false;
}

}  // namespace

uint32_t search_chain(MatchFinder& mf, uint32_t p, uint32_t avail, uint32_t h, uint32_t count) {
    const uint8_t* const window = mf.window;
    uint16_t* const chain_prev = mf.chain_prev;
    uint16_t* const chain_skip = mf.chain_skip;
    const uint8_t* const here = window + p;
    const uint32_t walk_length = count < mf.max_candidates ? count : mf.max_candidates;
    Walk walk{mf.hash[h].head, 0, 0, 0, walk_length};
    mf.hash[h].head = static_cast<uint16_t>(p);
    chain_prev[p] = static_cast<uint16_t>(walk.x);
    // The three candidates after the first; without skip links only as many as the
    // walk takes. A link of a position that is not live may be UNLINKED and is masked.
    if (mf.skip_links) {
        walk.next = chain_prev[walk.x];
        walk.next2 = chain_prev[walk.next];
        walk.next3 = chain_prev[walk.next2 & WINDOW_MASK];
        chain_skip[p] = static_cast<uint16_t>(walk.next3);
    } else if (walk_length > 1) {
        walk.next = chain_prev[walk.x];
        if (walk_length > 2) walk.next2 = chain_prev[walk.next];
        if (walk_length > 3) walk.next3 = chain_prev[walk.next2];
    }

    // Offsets 0 to limit-1 lie inside the source; offset 2 is equal by the hash
    // property only if it lies inside too.
    const uint32_t limit = avail < MAX_MATCH ? avail : MAX_MATCH;
    if (limit < MIN_MATCH) return 0;

    // Until a match is held, a candidate needs only its first two bytes equal.
    const uint16_t head2 = load16(here);
    auto starts_alike = [window, head2](size_t x) { return load16(window + x) == head2; };
    if (!starts_alike(walk.x) && !step_to_fitting(walk, chain_skip, starts_alike)) return 0;

    uint32_t best = 0;
    size_t best_x = 0;
    for (;;) {
        const size_t x = walk.x;
        uint32_t length = MIN_MATCH + equal_run(window + x + 3, here + 3, limit - MIN_MATCH);
        if (length == MAX_MATCH) {
            unlink_candidate(mf, h, p, static_cast<uint32_t>(x), walk_length - walk.left);
            mf.match_distance = (p - static_cast<uint32_t>(x)) & WINDOW_MASK;
            return MAX_MATCH;
        }
        if (length > best) {
            best = length;
            best_x = x;
            if (best >= limit) break;
        }
        // A longer candidate than the held best must equal `here` at every offset up to
        // best. From best 7 on the walk tests the eight bytes ending there and the
        // first two, a superset of the pair at the best's end; below 7 one load at
        // offset 0, masked to offsets 0 to best, covers them all.
        if (best >= 7) {
            const uint8_t* const probe = window + best - 7;
            const uint64_t want = load64(here + best - 7);
            auto may_be_longer = [=](size_t y) { return load64(probe + y) == want && load16(window + y) == head2; };
            if (!step_to_fitting(walk, chain_skip, may_be_longer)) break;
        } else {
            const uint64_t mask = (uint64_t{1} << (8 * (best + 1))) - 1;
            const uint64_t want = load64(here) & mask;
            auto may_be_longer = [=](size_t y) { return (load64(window + y) & mask) == want; };
            if (!step_to_fitting(walk, chain_skip, may_be_longer)) break;
        }
    }
    uint32_t distance = (p - static_cast<uint32_t>(best_x)) & WINDOW_MASK;
    if (best == MIN_MATCH && distance >= NEAR_TRIPLE_LIMIT) return 0;
    mf.match_distance = distance;
    return best;
}

void insert_positions(MatchFinder& mf, uint32_t p, uint32_t n) {
    const uint8_t* const window = mf.window;
    HashEntry* const hash = mf.hash;
    uint16_t* const chain_prev = mf.chain_prev;
    uint16_t* const chain_skip = mf.chain_skip;
    const bool skip_links = mf.skip_links;
    for (uint32_t i = 1; i <= n; ++i) {
        uint32_t q = (p + i) & WINDOW_MASK;
        uint32_t h = hash3(window + q);
        uint16_t count = static_cast<uint16_t>(hash[h].count + 1);
        hash[h].count = count;
        if (count != 0) {
            const uint16_t newest = hash[h].head;
            chain_prev[q] = newest;
            if (skip_links) chain_skip[q] = chain_prev[chain_prev[chain_prev[newest]] & WINDOW_MASK];
        }
        hash[h].head = static_cast<uint16_t>(q);
    }
}

void retire_block(MatchFinder& mf, uint32_t start) {
    constexpr uint32_t BLOCK = 512;
    // The hashes first, in a loop over consecutive bytes that the compiler vectorises;
    // then each position still in its chain lowers that chain's count, and an unlinked
    // one gets a plain link again. Masking does both without a branch: UNLINKED is the
    // only link with bit 15 set, and it becomes 0.
    uint16_t hashes[BLOCK];
    const uint8_t* const bytes = mf.window + start;
    for (uint32_t i = 0; i < BLOCK; ++i) hashes[i] = static_cast<uint16_t>(hash3(bytes + i));
    uint16_t* const links = mf.chain_prev + start;
    HashEntry* const hash = mf.hash;
    for (uint32_t i = 0; i < BLOCK; ++i) {
        const uint32_t link = links[i];
        links[i] = static_cast<uint16_t>(link & WINDOW_MASK);
        hash[hashes[i]].count = static_cast<uint16_t>(hash[hashes[i]].count - 1 + (link >> 15));
    }
}

}  // namespace morva::engine
