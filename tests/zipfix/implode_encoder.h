// Imploding for test archives: copies and literals coded with two or three
// prefix-code trees, sent as run-length lists of bit lengths.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "lz_parse.h"

namespace zipfix {

constexpr uint16_t IMPLODE_BIG_WINDOW = 0x02;
constexpr uint16_t IMPLODE_LITERAL_TREE = 0x04;

struct ImplodeOptions {
    uint16_t flags = 0;
    // Bit lengths to use instead of ones fitted to the data (empty: fit them).
    std::vector<uint8_t> literal_lengths;   // 256 entries
    std::vector<uint8_t> length_lengths;    // 64
    std::vector<uint8_t> distance_lengths;  // 64
};

uint32_t implode_window(uint16_t flags);
uint32_t implode_min_length(uint16_t flags);
uint32_t implode_max_length(uint16_t flags);

std::vector<uint8_t> implode(const std::vector<uint8_t>& data, const ImplodeOptions& options);
// Implodes a given token list (copies must fit the flags' window and lengths).
std::vector<uint8_t> implode_tokens(const std::vector<Token>& tokens, const ImplodeOptions& options);

// Bit lengths (1..16) of a complete code for `count` symbols: the given ones kept,
// the others chosen to fill the code space exactly. Empty when impossible.
std::vector<uint8_t> complete_lengths(uint32_t count, const std::map<uint32_t, uint8_t>& fixed);

// The 16-bit code of each symbol (first bit on top), by the format's construction.
std::vector<uint16_t> implode_codes(const std::vector<uint8_t>& lengths);

}  // namespace zipfix
