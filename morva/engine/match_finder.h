// Hash-chain match finder over the 32 KB ring window.
//
// Every position is hashed on its first three bytes into one of 8192 chains. A chain
// is linked newest first through chain_prev, and its hash entry holds its newest
// position and its number of live positions minus one (0xFFFF for empty): when the
// window slides, retiring a position only lowers its chain's count, so the stale tail
// is never visited and never has to be cleaned. A full-length match unlinks the
// candidate it matched, which keeps chains short in long runs. The ring is followed
// by a mirror of its first 245 bytes, so reads past the ring's end need no wrap test.
//
// The chain walk is a chase of dependent loads. To keep several of them in flight,
// chain_skip holds for each position the fourth link down its chain (chain_prev applied
// four times), exact whenever that position and the four after it are live. It is set
// on insertion and mended on unlinking, so the walk visits the same candidates in the
// same order as a walk through chain_prev alone.
//
// A search never counts a byte at or past the end of the source as equal: the bytes
// beyond it are whatever an earlier member left in the window, and the output must
// depend on this member's bytes alone. `avail` (the bytes from the searched position
// to the end of the valid bytes) bounds every comparison.
#pragma once

#include <cstdint>
#include <cstring>

#include "morva/engine/stream_format.h"

namespace morva::engine {

inline constexpr uint32_t HASH_SIZE = 8192;
inline constexpr uint16_t UNLINKED = 0x8000;
inline constexpr uint16_t EMPTY_CHAIN = 0xFFFF;
inline constexpr uint32_t MIRROR_SIZE = 245;

// A chain's newest position and its count side by side, so that one cache line
// serves both.
struct HashEntry {
    uint16_t head;
    uint16_t count;
};

struct MatchFinder {
    uint8_t* window;       // WINDOW_SIZE ring + mirror
    HashEntry* hash;       // HASH_SIZE
    uint16_t* chain_prev;  // WINDOW_SIZE
    uint16_t* chain_skip;  // WINDOW_SIZE: four links down the chain
    uint32_t max_candidates;
    bool skip_links;       // chain_skip is kept up to date
    uint32_t match_distance;  // of the last match found
};

inline uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// ((b1 >> 3) << 8 | (b0 + b1) mod 256) XOR (b2 << 5): 13 bits, and for fixed b0, b1
// one-to-one in b2, so equal hashes and equal first two bytes imply an equal third.
inline uint32_t hash3(const uint8_t* p) {
    uint32_t b0 = p[0];
    uint32_t b1 = p[1];
    uint32_t b2 = p[2];
    return (((b1 >> 3) << 8) | ((b0 + b1) & 0xFF)) ^ (b2 << 5);
}

// Prepares the tables for a run whose first read filled `filled` positions.
void match_finder_start(MatchFinder& mf, uint32_t filled);

// The search of find_match once p has joined a chain that held `count` live positions
// (count >= 1) and its count has been raised.
uint32_t search_chain(MatchFinder& mf, uint32_t p, uint32_t avail, uint32_t h, uint32_t count);

// Inserts p and returns the longest earlier match (0, or 3 to 246; length 3 only
// below distance 4096), its distance in match_distance. avail >= 1. A position whose
// chain is empty, a third of them or more, is handled here without the call.
inline uint32_t find_match(MatchFinder& mf, uint32_t p, uint32_t avail) {
    const uint32_t h = hash3(mf.window + p);
    const uint16_t count = static_cast<uint16_t>(mf.hash[h].count + 1);
    mf.hash[h].count = count;
    if (count == 0) {
        mf.hash[h].head = static_cast<uint16_t>(p);
        return 0;
    }
    return search_chain(mf, p, avail, h, count);
}

// Inserts positions p+1 to p+n without searching.
void insert_positions(MatchFinder& mf, uint32_t p, uint32_t n);

// Takes the 512 oldest positions, starting at `start`, out of their chains.
void retire_block(MatchFinder& mf, uint32_t start);

}  // namespace morva::engine
