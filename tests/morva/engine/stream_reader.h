// An independent reader of the compressed stream for the tests: it walks the bits one
// at a time, decodes canonical codes by their lengths and lists every block's code
// lengths and tokens, so tests can check the encoder's choices symbol by symbol.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine_test {

struct Token {
    uint32_t length;    // 0 for a literal
    uint32_t value;     // literal byte, or distance
};

struct Block {
    uint32_t token_count;
    uint32_t s, k;
    std::vector<uint8_t> code_length_lengths;  // 20
    std::vector<uint8_t> main_lengths;         // 512
    std::vector<uint8_t> distance_lengths;     // 29
    std::vector<Token> tokens;
};

struct ParsedStream {
    std::vector<Block> blocks;
    std::string error;  // empty when the stream was read to its end marker
    uint64_t bits_used;
};

ParsedStream parse_stream(const std::vector<uint8_t>& stream);

// Tokens of all blocks in order.
std::vector<Token> all_tokens(const ParsedStream& parsed);

}  // namespace engine_test
