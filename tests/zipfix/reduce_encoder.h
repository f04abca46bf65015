// Reducing (factors 1 to 4) for test archives: copies and 144 escapes, then
// follower-set coding of the resulting bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "lz_parse.h"

namespace zipfix {

struct ReduceOptions {
    uint32_t max_followers = 32;
    // Previous-byte values whose follower set is left empty whatever the data.
    std::vector<uint8_t> empty_sets;
};

// Largest copy distance and length of a factor.
uint32_t reduce_max_distance(uint32_t factor);
uint32_t reduce_max_length(uint32_t factor);

std::vector<uint8_t> reduce(const std::vector<uint8_t>& data, uint32_t factor, const ReduceOptions& options = {});
// Reduces a given token list (copies must be codable for the factor).
std::vector<uint8_t> reduce_tokens(const std::vector<Token>& tokens, uint32_t factor,
                                   const ReduceOptions& options = {});

}  // namespace zipfix
