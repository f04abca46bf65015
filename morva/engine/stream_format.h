// Constants of the compressed stream that the block writer and the decoder share:
// alphabet sizes, the distance classes, the near-triple rule and the canonical code
// assignment. Both sides include this file so that they cannot drift apart.
#pragma once

#include <cstdint>

namespace morva::engine {

inline constexpr uint32_t WINDOW_SIZE = 32768;
inline constexpr uint32_t WINDOW_MASK = WINDOW_SIZE - 1;

inline constexpr uint32_t MAIN_SYMBOLS = 512;
inline constexpr uint32_t DISTANCE_CLASSES = 29;
inline constexpr uint32_t CODE_LENGTH_SYMBOLS = 20;
inline constexpr uint32_t MAX_CODE_LENGTH = 16;

inline constexpr uint32_t MIN_MATCH = 3;
inline constexpr uint32_t MAX_MATCH = 246;
// Matches of length 3 are only worth a token when their distance fits a near-triple.
inline constexpr uint32_t NEAR_TRIPLE_LIMIT = 4096;

// Main symbols: 0-255 literals, 256 + n near-triples (D has n significant bits),
// length + 265 for matches of length 4 to 246.
inline constexpr uint32_t NEAR_TRIPLE_SYMBOL = 256;
inline constexpr uint32_t NEAR_TRIPLE_COUNT = 13;
inline constexpr uint32_t LONG_MATCH_OFFSET = 265;

inline constexpr uint32_t MAX_BLOCK_TOKENS = 16384;

// Code-length symbols 17, 18 and 19 repeat the previous length.
inline constexpr uint32_t REPEAT_SHORT = 17;   // 3 + 2 bits
inline constexpr uint32_t REPEAT_MEDIUM = 18;  // 7 + 4 bits
inline constexpr uint32_t REPEAT_LONG = 19;    // 23 + 7 bits

// Distance classes over D = distance - 1: two per power of two from 4 on.
inline constexpr uint16_t CLASS_BASE[DISTANCE_CLASSES] = {
    0,    1,    2,    4,    6,    8,     12,    16,    24,    32,
    48,   64,   96,   128,  192,  256,   384,   512,   768,   1024,
    1536, 2048, 3072, 4096, 6144, 8192,  12288, 16384, 24576};
inline constexpr uint8_t CLASS_EXTRA[DISTANCE_CLASSES] = {
    0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Number of significant bits of v (0 for 0).
inline constexpr uint32_t bit_length(uint32_t v) { return v == 0 ? 0 : 32 - static_cast<uint32_t>(__builtin_clz(v)); }

// Canonical codes: symbols ordered by length from 16 down to 1 and, within a length,
// from the highest symbol down, get consecutive 16-bit values from 0, so the longest
// codes are the numerically smallest. A code is the top `length` bits of its value.
void assign_codes(const uint8_t* lengths, uint32_t count, uint16_t* codes);

}  // namespace morva::engine
