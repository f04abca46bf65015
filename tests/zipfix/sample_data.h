// Deterministic sample data for fixtures and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zipfix {

// Small fast generator (splitmix64) so every run builds the same bytes.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }

private:
    uint64_t state_;
};

// English-like text with CR LF line ends.
std::vector<uint8_t> sample_text(size_t size, uint64_t seed);
// Records of mixed binary fields, runs and repeated blocks.
std::vector<uint8_t> sample_binary(size_t size, uint64_t seed);
// Bytes with no structure.
std::vector<uint8_t> sample_noise(size_t size, uint64_t seed);

}  // namespace zipfix
