/*
 * Walks a compressed stream from its first bit: parse_stream keeps one Reader, whose position
 * every step shares, and for each block reads the code-length code, the main and distance lengths
 * and then the tokens. The order can't change, because each part is decoded with lengths read
 * before it. Helpers throw on bad input; parse_stream catches that and returns the blocks
 * completed so far with the message in error.
 */
#include "stream_reader.h"

#include <stdexcept>

namespace engine_test {
namespace {

// Class c covers zero-based distances BASE[c] to BASE[c] + 2^EXTRA[c] - 1 without gaps: class 9 is
// 32 to 47, and the last class ends at 32767, which is distance 32768 once 1 is added.
constexpr uint32_t BASE[29] = {0,    1,    2,    4,    6,    8,     12,    16,    24,    32,
                               48,   64,   96,   128,  192,  256,   384,   512,   768,   1024,
                               1536, 2048, 3072, 4096, 6144, 8192,  12288, 16384, 24576};
constexpr uint32_t EXTRA[29] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Reader {
    const std::vector<uint8_t>& bytes;
    uint64_t pos = 0;
    uint32_t bit() {
        if (pos / 8 >= bytes.size()) throw std::runtime_error("past the end");
        // Bits are taken from the top of each byte down.
        uint32_t b = (bytes[pos / 8] >> (7 - pos % 8)) & 1;
        ++pos;
        return b;
    }
    uint32_t bits(uint32_t n) {
        uint32_t v = 0;
        while (n--) v = (v << 1) | bit();
        return v;
    }
    // Values below 7 take three bits. After 111 each 0 bit adds one and a 1 bit ends the number,
    // so 111001 is 9.
    uint32_t small() {
        uint32_t v = bits(3);
        if (v == 7)
            while (bit() == 0) ++v;
        return v;
    }
};

// Canonical code of the stream: longest codes first, within a length highest symbol first.
struct Code {
    std::vector<uint32_t> value, length;
    explicit Code(const std::vector<uint8_t>& lengths) : value(lengths.size()), length(lengths.size()) {
        uint32_t v = 0;
        // v is the next free code in 16-bit scale. Lengths {1, 2, 2} give symbol 2 the code 00,
        // symbol 1 the code 01 and symbol 0 the code 1. A symbol of length 0 gets no code.
        for (uint32_t l = 16; l >= 1; --l)
            for (size_t i = lengths.size(); i-- > 0;)
                if (lengths[i] == l) {
                    value[i] = v >> (16 - l);
                    length[i] = l;
                    v += 1u << (16 - l);
                }
    }
    uint32_t decode(Reader& r) const {
        uint32_t v = 0;
        for (uint32_t l = 1; l <= 16; ++l) {
            v = (v << 1) | r.bit();
            for (size_t i = 0; i < value.size(); ++i)
                if (length[i] == l && value[i] == v) return static_cast<uint32_t>(i);
        }
        throw std::runtime_error("no code");
    }
};

}  // namespace

ParsedStream parse_stream(const std::vector<uint8_t>& stream) {
    ParsedStream out;
    Reader r{stream};
    try {
        for (;;) {
            Block b;
            b.token_count = r.bits(16);
            if (b.token_count == 0) break;
            b.s = r.bits(3);
            b.k = r.bits(4);
            b.code_length_lengths.assign(20, 0);
            b.code_length_lengths[0] = static_cast<uint8_t>(r.small());
            for (uint32_t i = b.s + 1; i <= b.s + b.k; ++i) b.code_length_lengths[i] = static_cast<uint8_t>(r.small());
            for (uint32_t i = 17; i <= 19; ++i) b.code_length_lengths[i] = static_cast<uint8_t>(r.small());
            Code cl(b.code_length_lengths);
            while (b.main_lengths.size() < 512) {
                uint32_t x = cl.decode(r);
                if (x <= 16) {
                    b.main_lengths.push_back(static_cast<uint8_t>(x));
                    continue;
                }
                // 17 repeats the previous length 3 to 6 times, 18 repeats it 7 to 22 times and 19
                // repeats it 23 to 150 times.
                uint32_t n = x == 17 ? 3 + r.bits(2) : x == 18 ? 7 + r.bits(4) : 23 + r.bits(7);
                if (b.main_lengths.empty()) throw std::runtime_error("repeat first");
                uint8_t prev = b.main_lengths.back();
                b.main_lengths.insert(b.main_lengths.end(), n, prev);
            }
            if (b.main_lengths.size() != 512) throw std::runtime_error("lengths past 512");
            uint32_t n = r.bits(5);
            b.distance_lengths.assign(29, 0);
            // Up to 31 lengths can be sent; those past 29 are still read, to keep the following
            // bits in step.
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t v = r.small();
                if (i < 29) b.distance_lengths[i] = static_cast<uint8_t>(v);
            }
            Code main(b.main_lengths), dist(b.distance_lengths);
            for (uint32_t t = 0; t < b.token_count; ++t) {
                uint32_t x = main.decode(r);
                if (x < 256) {
                    b.tokens.push_back({0, x});
                } else if (x < 269) {
                    uint32_t bitsn = x - 256;
                    // The symbol itself gives the distance class of a three-byte match: 261 is 16
                    // plus four bits, so distances 17 to 32.
                    uint32_t d = bitsn < 2 ? bitsn : (1u << (bitsn - 1)) + r.bits(bitsn - 1);
                    b.tokens.push_back({3, d + 1});
                } else {
                    uint32_t c = dist.decode(r);
                    uint32_t d = BASE[c] + r.bits(EXTRA[c]);
                    // Symbols 269 to 511 are lengths 4 to 246.
                    b.tokens.push_back({x - 265, d + 1});
                }
            }
            out.blocks.push_back(std::move(b));
        }
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    out.bits_used = r.pos;
    return out;
}

std::vector<Token> all_tokens(const ParsedStream& parsed) {
    std::vector<Token> tokens;
    for (const Block& b : parsed.blocks) tokens.insert(tokens.end(), b.tokens.begin(), b.tokens.end());
    return tokens;
}

}  // namespace engine_test
