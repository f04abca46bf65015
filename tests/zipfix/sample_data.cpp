// Text from a fixed vocabulary with skewed word choice; binary records of
// counters, small values and repeated headers; noise.
#include "sample_data.h"

#include <algorithm>
#include <string>

namespace zipfix {

// Builds test input by appending whole pieces (a word, a record field, a run, a copied block)
// until the requested size is reached, then cutting the excess. Each function seeds its own
// Random, so calls share no state, and the order of draws fixes the bytes: an added or moved draw
// changes everything after it. No draw depends on the requested size, so with one seed a shorter
// result is a prefix of a longer one.
std::vector<uint8_t> sample_text(size_t size, uint64_t seed) {
    static const char* const words[] = {
        "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be", "by",
        "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had",
        "they", "you", "were", "their", "one", "all", "we", "can", "her", "has", "there", "been", "if",
        "more", "when", "will", "would", "who", "so", "no", "archive", "member", "file", "directory",
        "compressed", "window", "length", "distance", "table", "code", "string", "output", "input",
        "buffer", "record", "volume", "printer", "console", "keyboard", "memory", "segment", "paragraph",
        "DOS", "README", "CONFIG.SYS", "AUTOEXEC.BAT", "1991", "640K", "C:\\UTIL", "version", "2.04g"};
    constexpr size_t WORDS = sizeof(words) / sizeof(words[0]);
    Random rng(seed);
    std::vector<uint8_t> out;
    out.reserve(size + 64);
    size_t column = 0;
    while (out.size() < size) {
        // Squaring the draw favours the first words, as in real text.
        const uint32_t r = rng.below(1000);
        // With 80 words, r = 500 gives 250 * 80 / 1000 = 20, so half of the draws fall on the
        // first 20 words; r = 999 gives 998 and index 79, the last word.
        const std::string w = words[(r * r / 1000) * WORDS / 1000];
        out.insert(out.end(), w.begin(), w.end());
        column += w.size() + 1;
        // The limit is drawn anew after each word, so lines break once column passes a value from
        // 64 to 75.
        if (column > 64 + rng.below(12)) {
            out.push_back('.');
            out.push_back('\r');
            out.push_back('\n');
            column = 0;
        } else {
            out.push_back(' ');
        }
    }
    // The last piece may overshoot, so the text can end inside a word or between CR and LF.
    out.resize(size);
    return out;
}

std::vector<uint8_t> sample_binary(size_t size, uint64_t seed) {
    Random rng(seed);
    std::vector<uint8_t> out;
    out.reserve(size + 512);
    uint32_t counter = 0;
    while (out.size() < size) {
        switch (rng.below(4)) {
        case 0:  // record header and counter
            for (uint8_t b : {0x4D, 0x5A, 0x90, 0x00}) out.push_back(b);
            // Low byte first: counter 0x0102 is stored as 02 01 00 00.
            for (int32_t i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(counter >> (8 * i)));
            ++counter;
            break;
        case 1:  // small values
            for (uint32_t i = 0, n = 8 + rng.below(40); i < n; ++i) out.push_back(static_cast<uint8_t>(rng.below(16)));
            break;
        case 2:  // a run
            out.insert(out.end(), 4 + rng.below(300), static_cast<uint8_t>(rng.below(256)));
            break;
        default:  // repeat an earlier block
            // With 64 bytes or fewer nothing is appended, and the outer loop simply draws another
            // case.
            if (out.size() > 64) {
                const size_t len = 16 + rng.below(200);
                // The copy starts 1 to 6000 bytes back. A distance below len makes the loop read
                // bytes it has just pushed, so distance 1 yields a run of one value.
                const size_t from = out.size() - 1 - rng.below(static_cast<uint32_t>(std::min<size_t>(out.size() - 1, 6000)));
                for (size_t i = 0; i < len; ++i) {
                    const uint8_t b = out[from + i];
                    out.push_back(b);
                }
            }
            break;
        }
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> sample_noise(size_t size, uint64_t seed) {
    Random rng(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng.next());
    return out;
}

}  // namespace zipfix
