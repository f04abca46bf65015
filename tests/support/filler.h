// Deterministic file contents for the tests: words drawn from a program's own
// list, and noise. The same seed always gives the same bytes, so tests may pin
// sizes and checks made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace test_support {

// A linear congruential step; the upper 24 bits of the state are returned.
inline uint32_t next_random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// count bytes of words picked from `words` (cut at count).
template <size_t N>
std::string words_text(const char* const (&words)[N], size_t count, uint32_t state) {
    std::string out;
    while (out.size() < count) out += words[next_random(state) % N];
    out.resize(count);
    return out;
}

// count bytes of noise from the generator started at `state`.
inline std::string noise_from(size_t count, uint32_t state) {
    std::string out(count, '\0');
    for (char& c : out) c = static_cast<char>(next_random(state));
    return out;
}

}  // namespace test_support
