// Greedy LZ77 parsing with hash chains, shared by the reduce and implode encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zipfix {

// A literal when length is 0, else a copy of `length` bytes from `distance` back.
struct Token {
    uint32_t length = 0;
    uint32_t distance = 0;
    uint8_t literal = 0;
};

struct ParseLimits {
    uint32_t window = 4096;      // largest distance
    uint32_t min_length = 3;
    uint32_t max_length = 258;
    // Copies from distance <= near_distance need at least near_min_length bytes.
    uint32_t near_distance = 0;
    uint32_t near_min_length = 0;
    uint32_t chain_depth = 48;
};

std::vector<Token> lz_parse(const std::vector<uint8_t>& data, const ParseLimits& limits);

// The bytes that a token list stands for.
std::vector<uint8_t> expand_tokens(const std::vector<Token>& tokens);

}  // namespace zipfix
