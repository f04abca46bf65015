/*
 * Generates five kinds of test data, each with a different sort of redundancy, and returns them as
 * named parts. Four of the generators append small random units until the requested size is
 * reached and then cut off the surplus; the noise generator fills a buffer of the exact size. Each
 * call seeds its own mt19937, so no state passes between parts and one can be changed without
 * disturbing the others. Within a part the order of draws matters: one extra call to the engine
 * changes everything after it.
 */
#include "bench_corpus.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace {

// The position in this list sets how often a word is drawn, so reordering changes the prose. Each
// word must start with a lower-case ASCII letter, because prose capitalises by subtracting 32.
const char* const WORDS[] = {
    "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be", "by", "on", "not",
    "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had", "they", "you", "were",
    "their", "one", "all", "we", "can", "her", "has", "there", "been", "if", "more", "when", "will", "would",
    "who", "so", "no", "archive", "window", "program", "memory", "disk", "directory", "record", "entry", "block",
    "compressed", "original", "version", "system", "machine", "number", "people", "time", "year", "world", "house",
    "water", "river", "mountain", "morning", "evening", "letter", "question", "answer", "country", "government",
    "between", "through", "without", "against", "because", "another", "something", "nothing", "everything",
    "remember", "understand", "together", "children", "different", "important", "possible", "necessary",
    "beautiful", "afternoon", "yesterday", "tomorrow", "suddenly", "carefully", "perhaps", "however", "although"};

// Words follow a Zipf-like law, sentences and paragraphs vary in length.
std::vector<uint8_t> prose(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    const size_t n = sizeof WORDS / sizeof WORDS[0];
    std::vector<double> weights(n);
    // The weight is one over the rank: the first word is drawn twice as often as the second and
    // three times as often as the third.
    for (size_t i = 0; i < n; ++i) weights[i] = 1.0 / static_cast<double>(i + 1);
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    std::string out;
    size_t column = 0;
    bool capital = true;
    while (out.size() < size) {
        std::string w = WORDS[pick(rng)];
        // In ASCII, 't' is 116 and 'T' is 84, hence the 32.
        if (capital) w[0] = static_cast<char>(w[0] - 32);
        capital = false;
        if (column + w.size() > 72) {
            out += "\r\n";
            column = 0;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += w;
        column += w.size();
        uint32_t r = rng() % 100;
        // Of 100 words about 8 end a sentence and 6 take a comma. One sentence end in eight also
        // starts a new paragraph, roughly once in 100 words.
        if (r < 8) {
            out += '.';
            capital = true;
            if (rng() % 8 == 0) {
                out += "\r\n\r\n";
                column = 0;
            }
        } else if (r < 14) {
            out += ',';
        }
    }
    out.resize(size);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// C-like functions built from a few templates with varying names and numbers.
std::vector<uint8_t> source_code(size_t size, uint32_t seed) {
    std::mt19937 engine(seed);
    // The engine's result type may be wider than 32 bits; the cast makes each draw an unsigned, as
    // the %u and %X conversions below require.
    auto rng = [&engine] { return static_cast<unsigned>(engine()); };
    const char* const types[] = {"int", "unsigned", "long", "char *", "struct entry *", "uint16_t", "size_t"};
    const char* const stems[] = {"count", "buffer", "offset", "length", "entry", "node", "table", "index",
                                 "result", "value", "header", "block", "limit", "flags", "name", "path"};
    auto ident = [&] {
        std::string s = stems[rng() % 16];
        // Half the identifiers join two stems, such as entry_count, so names share pieces without
        // always being equal.
        if (rng() % 2) s += std::string("_") + stems[rng() % 16];
        return s;
    };
    std::string out;
    // Stems have at most six letters, so an identifier has at most 13 characters and even the
    // longest function head fits. A longer template needs a new look at this size, since snprintf
    // would cut it off silently.
    char line[256];
    while (out.size() < size) {
        std::string fn = ident();
        std::snprintf(line, sizeof line, "/* %s: updates the %s of the %s. */\nstatic %s %s_%u(%s %s, %s %s)\n{\n",
                      fn.c_str(), stems[rng() % 16], stems[rng() % 16], types[rng() % 7], fn.c_str(), rng() % 100,
                      types[rng() % 7], ident().c_str(), types[rng() % 7], ident().c_str());
        out += line;
        uint32_t statements = 3 + rng() % 12;
        for (uint32_t s = 0; s < statements; ++s) {
            std::string a = ident(), b = ident();
            switch (rng() % 6) {
                case 0: std::snprintf(line, sizeof line, "    %s = %s + %u;\n", a.c_str(), b.c_str(), rng() % 4096); break;
                case 1: std::snprintf(line, sizeof line, "    if (%s > %s) {\n        return %s;\n    }\n", a.c_str(), b.c_str(), a.c_str()); break;
                case 2: std::snprintf(line, sizeof line, "    for (i = 0; i < %s; i++) {\n        %s[i] = %s[i] ^ 0x%02X;\n    }\n", a.c_str(), a.c_str(), b.c_str(), rng() % 256); break;
                case 3: std::snprintf(line, sizeof line, "    %s = read_%s(%s, %u);\n", a.c_str(), b.c_str(), a.c_str(), rng() % 64); break;
                case 4: std::snprintf(line, sizeof line, "    memcpy(%s, %s, sizeof(%s));\n", a.c_str(), b.c_str(), a.c_str()); break;
                default: std::snprintf(line, sizeof line, "    %s->%s |= FLAG_%s;\n", a.c_str(), b.c_str(), stems[rng() % 16]); break;
            }
            out += line;
        }
        out += "    return 0;\n}\n\n";
    }
    out.resize(size);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// Machine-code-like bytes: skewed opcodes, short operands, recurring idioms.
std::vector<uint8_t> program_image(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::vector<uint8_t>> idioms;
    // Builds 300 idioms of 2 to 13 bytes. A third of the bytes come from the full range, the
    // others from the 16 values 0x80 to 0x8F, which skews the byte statistics.
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> idiom(2 + rng() % 12);
        for (auto& b : idiom) b = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : rng() % 16 + 0x80);
        idioms.push_back(idiom);
    }
    // With a probability of 0.02 the mean index is 49, so idioms early in the list recur far more
    // often than late ones. The rare index of 300 or more is wrapped by the modulo below.
    std::geometric_distribution<int> which(0.02);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        if (rng() % 4 == 0) {
            // Half the operands stay below 256 and so have a zero high byte; the others use all 16
            // bits.
            uint32_t operand = rng() % (rng() % 2 ? 256 : 65536);
            out.push_back(static_cast<uint8_t>(0xE8 + rng() % 4));
            out.push_back(static_cast<uint8_t>(operand));
            out.push_back(static_cast<uint8_t>(operand >> 8));
        } else {
            const auto& idiom = idioms[static_cast<size_t>(which(rng)) % idioms.size()];
            out.insert(out.end(), idiom.begin(), idiom.end());
        }
    }
    out.resize(size);
    return out;
}

// Tables of little-endian numbers that change slowly, with runs of zeros.
std::vector<uint8_t> numeric_tables(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    uint32_t v = 1000;
    while (out.size() < size) {
        // About one record in 50 is preceded by 16 to 415 zero bytes. These push the later records
        // to varying offsets.
        if (rng() % 50 == 0) out.insert(out.end(), 16 + rng() % 400, 0);
        // The step lies between -24 and 39, on average 7.5 upwards. The arithmetic is unsigned,
        // and a negative step works by wrapping modulo 2^32.
        v += rng() % 64 - 24;
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        // Below 300, so the high byte of this field is 0 or 1. With the four bytes of v a record
        // takes six bytes.
        uint16_t small = static_cast<uint16_t>(rng() % 300);
        out.push_back(static_cast<uint8_t>(small));
        out.push_back(static_cast<uint8_t>(small >> 8));
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> noise(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size);
    // One draw for each byte, independent of its neighbours, which leaves a compressor nothing to
    // find.
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

}  // namespace

// The parts add up to 11 MB of 2^20 bytes, or 11,534,336 bytes. Their order matters to callers
// that join them into one stream.
std::vector<CorpusPart> make_corpus() {
    constexpr size_t MB = 1 << 20;
    return {
        {"prose", prose(4 * MB, 1)},
        {"source code", source_code(3 * MB, 2)},
        {"program image", program_image(2 * MB, 3)},
        {"numeric tables", numeric_tables(MB + MB / 2, 4)},
        {"noise", noise(MB / 2, 5)},
    };
}
