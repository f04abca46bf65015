// Each fixture is built from sample data (or a token script that touches every
// code) by the encoders of this directory.
#include "fixtures.h"

#include <map>
#include <stdexcept>

#include "implode_encoder.h"
#include "lz_parse.h"
#include "reduce_encoder.h"
#include "sample_data.h"
#include "shrink_encoder.h"

namespace zipfix {
namespace {

// Builds lists of test members that pair original bytes with their compressed form. The shrunk and
// reduced builders, and the first part of the imploded one, run sample data through an encoder.
// The rest of the imploded set goes the other way: a token script comes first, and expanding it
// gives the original. tree_shapes supplies the bit lengths forced on those scripts, to_members
// turns a finished list into archive members, and corpus_fixtures makes larger members from the
// same sources. Sample data is requested with fixed seeds.
Fixture make(std::string name, uint16_t method, uint16_t flags, std::vector<uint8_t> original,
             std::vector<uint8_t> compressed, std::string what) {
    return Fixture{std::move(name), method, flags, std::move(original), std::move(compressed), std::move(what), {}};
}

std::vector<uint8_t> with_escapes(size_t size, uint64_t seed) {
    // Text with many 144s and runs of 144, so the escape shows up in every role.
    std::vector<uint8_t> d = sample_text(size, seed);
    Random rng(seed);
    // The added 1 keeps the loop moving even when the random step is 0.
    for (size_t i = 0; i < d.size(); i += 1 + rng.below(40)) d[i] = 144;
    // The bound of 400 keeps each 300-byte run inside the data. With 30000 bytes the runs start at
    // 0, 5000 and so on up to 25000, six in all.
    for (size_t i = 0; i + 400 < d.size(); i += 5000)
        for (size_t k = 0; k < 300; ++k) d[i + k] = 144;
    return d;
}

// An empty list must not get through: the encoder takes empty lengths as a request to fit its own,
// so an impossible shape would quietly turn into an ordinary tree.
std::vector<uint8_t> lengths_or_die(uint32_t count, const std::map<uint32_t, uint8_t>& fixed) {
    std::vector<uint8_t> l = complete_lengths(count, fixed);
    if (l.empty()) throw std::logic_error("tree shape does not fit");
    return l;
}

// Literals of every value, then copies with every distance and length symbol,
// the longest copy and a long run from distance 1, in a few rounds.
std::vector<Token> every_code_tokens(uint16_t flags, uint64_t seed) {
    const uint32_t low_bits = (flags & IMPLODE_BIG_WINDOW) ? 7 : 6;
    const uint32_t min_len = implode_min_length(flags);
    Random rng(seed);
    std::vector<Token> t;
    // Counts output bytes, not tokens. The opening literals run 100 bytes past the window (8292
    // with the 8 KB one), so the copies that follow reach back only into bytes already written.
    uint32_t produced = 0;
    auto literal = [&](uint8_t b) {
        t.push_back(Token{0, 0, b});
        ++produced;
    };
    auto copy = [&](uint32_t dist, uint32_t len) {
        t.push_back(Token{len, dist, 0});
        produced += len;
    };
    while (produced < implode_window(flags) + 100) literal(static_cast<uint8_t>(rng.next()));
    for (int32_t round = 0; round < 3; ++round) {
        for (uint32_t i = 0; i < 256; ++i) {
            // XOR with a constant only reorders the 256 values, so every round still sends each
            // literal once, in a different order (constants 0, 85 and 170).
            literal(static_cast<uint8_t>(i ^ (round * 85)));
            const uint32_t dsym = i % 64;
            // 7 is odd, so i * 7 runs through all 64 length symbols as i does. Adding the round
            // changes the pairing: at i = 1, distance symbol 1 meets length symbol 7, then 8, then
            // 9.
            const uint32_t lsym = (i * 7 + round) % 64;
            // The symbol is the high part of distance - 1. With 7 low bits, symbol 63 and low bits
            // 127 give 8191 + 1 = 8192, exactly the window.
            const uint32_t dist = ((dsym << low_bits) | rng.below(1u << low_bits)) + 1;
            // Only symbol 63 is followed by an extra length byte, so only there may the length
            // grow further.
            const uint32_t len = min_len + lsym + (lsym == 63 ? rng.below(256) : 0);
            copy(dist, len);
        }
        copy(1 + rng.below(3000), min_len + 63 + 255);  // the longest copy
        literal('x');
        copy(1, 100);  // a run
        copy(2, 37);   // overlapping with period 2
    }
    return t;
}

}  // namespace

TreeShapes tree_shapes() {
    TreeShapes s;
    // A 2-bit code takes a quarter of the code space. The other 255 symbols share the rest, which
    // comes out as 129 codes of 8 bits and 126 of 9.
    s.literal_255_short = lengths_or_die(256, {{255, 2}});
    s.literal_flat.assign(256, 8);
    std::map<uint32_t, uint8_t> deep13;
    // 13 is odd, so the 140 products are distinct modulo 256 and the map really gets 140 entries.
    for (uint32_t i = 0; i < 140; ++i) deep13[i * 13 % 256] = 13;
    s.literal_deep_13 = lengths_or_die(256, deep13);
    std::map<uint32_t, uint8_t> deep16{{7, 16}, {200, 16}};
    // emplace leaves existing keys alone, which matters at i = 2: symbol 7 comes up again and must
    // keep its 16 bits. That leaves 139 symbols with 15 bits.
    for (uint32_t i = 0; i < 140; ++i) deep16.emplace((i * 3 + 1) % 256, 15);
    s.literal_deep_16 = lengths_or_die(256, deep16);
    s.small_flat.assign(64, 6);
    std::map<uint32_t, uint8_t> small{{5, 16}, {60, 16}};
    for (uint32_t i = 10; i < 50; ++i) small[i] = 13;
    s.small_deep = lengths_or_die(64, small);
    return s;
}

std::vector<Fixture> shrunk_fixtures() {
    std::vector<Fixture> f;
    auto add = [&](std::string name, std::vector<uint8_t> data, ShrinkOptions o, std::string what) {
        ShrinkStats stats;
        // Packing is a statement of its own because data is moved in the next one; argument order
        // is unspecified, so a combined call could compress an already emptied vector.
        std::vector<uint8_t> packed = shrink(data, o, &stats);
        f.push_back(make(std::move(name), 1, 0, std::move(data), std::move(packed), std::move(what)));
        f.back().shrink = stats;
    };
    add("FIRST.TXT", {'A'}, {}, "a single first code");
    add("EMPTY.TXT", {}, {}, "no data at all");
    add("RUN.BIN", std::vector<uint8_t>(30000, 'a'), {}, "codes sent while being defined");
    add("TEXT.TXT", sample_text(300000, 1), {}, "width steps to 13 bits and clears when the codes run out");
    add("NOISE.BIN", sample_noise(60000, 2), {}, "many codes, 13 bits, clears when full");
    add("CLEAR.TXT", sample_text(120000, 3), ShrinkOptions{700}, "frequent partial clears, freed codes reused");
    add("MIXED.BIN", sample_binary(150000, 4), ShrinkOptions{3000}, "binary records with partial clears");
    return f;
}

std::vector<Fixture> reduced_fixtures() {
    std::vector<Fixture> f;
    for (uint32_t factor = 1; factor <= 4; ++factor) {
        const std::string n = std::to_string(factor);
        // Factors 1 to 4 are stored as methods 2 to 5.
        const uint16_t method = static_cast<uint16_t>(factor + 1);
        auto add = [&](std::string name, std::vector<uint8_t> data, ReduceOptions o, std::string what) {
            std::vector<uint8_t> packed = reduce(data, factor, o);
            f.push_back(make(std::move(name), method, 0, std::move(data), std::move(packed), std::move(what)));
        };
        add("TEXT" + n + ".TXT", sample_text(50000, 10 + factor), {}, "text");
        // The list names the previous bytes whose follower sets are forced empty; 0x90 is 144, the
        // escape itself.
        add("BIN" + n + ".BIN", sample_binary(60000, 20 + factor), ReduceOptions{32, {0, 'e', 0x90}},
            "runs and long copies, some empty follower sets");
        add("ESC" + n + ".TXT", with_escapes(30000, 30 + factor), ReduceOptions{5, {}}, "many 144 bytes");
        add("RUN" + n + ".BIN", std::vector<uint8_t>(5000, 'z'), {}, "longest overlapping copies");
        // With no followers allowed, every byte goes out as 8 plain bits after 256 six-bit zero
        // counts, which take 192 bytes.
        add("PLAIN" + n + ".BIN", sample_noise(3000, 40 + factor), ReduceOptions{0, {}}, "every set empty");
    }
    return f;
}

std::vector<Fixture> imploded_fixtures() {
    std::vector<Fixture> f;
    for (uint16_t flags : {0, 2, 4, 6}) {
        const std::string n = std::to_string(flags);
        ImplodeOptions o;
        o.flags = flags;
        auto add = [&](std::string name, std::vector<uint8_t> data, std::string what) {
            std::vector<uint8_t> packed = implode(data, o);
            f.push_back(make(std::move(name), 6, flags, std::move(data), std::move(packed), std::move(what)));
        };
        add("TEXT" + n + ".TXT", sample_text(80000, 50 + flags), "text");
        add("BIN" + n + ".BIN", sample_binary(80000, 60 + flags), "binary with long copies");
        add("RUN" + n + ".BIN", std::vector<uint8_t>(3000, 'q'), "overlapping copies from distance 1");
    }
    const TreeShapes s = tree_shapes();
    struct Shape {
        const char* name;
        uint16_t flags;
        std::vector<uint8_t> lit, len, dist;
        const char* what;
    };
    // An empty list lets the encoder fit that tree to the tokens. The rows with flags 0 and 2 have
    // no literal tree, so they have no literal lengths to force.
    const Shape shapes[] = {
        {"SHAPE1.BIN", 6, s.literal_255_short, s.small_deep, s.small_deep, "short code for literal 255; deep length and distance codes"},
        {"SHAPE2.BIN", 4, s.literal_flat, s.small_flat, s.small_flat, "all-zero codes of 8 and 6 bits"},
        {"SHAPE3.BIN", 6, s.literal_deep_13, {}, {}, "13-bit literal codes past the first six zero bits"},
        {"SHAPE4.BIN", 4, s.literal_deep_16, s.small_deep, {}, "15- and 16-bit literal codes, deep length codes"},
        {"SHAPE5.BIN", 0, {}, s.small_flat, s.small_deep, "6-bit all-zero length code; deep distance codes"},
        {"SHAPE6.BIN", 2, {}, s.small_deep, s.small_flat, "deep length codes, flat distances, 8 KB window"},
    };
    uint64_t seed = 70;
    for (const Shape& sh : shapes) {
        ImplodeOptions o;
        o.flags = sh.flags;
        o.literal_lengths = sh.lit;
        o.length_lengths = sh.len;
        o.distance_lengths = sh.dist;
        const std::vector<Token> tokens = every_code_tokens(sh.flags, seed++);
        // Both sides come from the same tokens. Parsing the expanded bytes again would choose
        // other copies and lose the planned symbols.
        f.push_back(make(sh.name, 6, sh.flags, expand_tokens(tokens), implode_tokens(tokens, o), sh.what));
    }
    return f;
}

std::vector<ZipMember> to_members(const std::vector<Fixture>& fixtures) {
    std::vector<ZipMember> m;
    for (const Fixture& f : fixtures) m.push_back(make_member(f.name, f.method, f.flags, f.original, f.compressed));
    return m;
}

std::vector<Fixture> corpus_fixtures(uint16_t method_family, size_t size) {
    // A third each of text, binary records and text again with another seed.
    std::vector<Fixture> f;
    // Rounding up gives slightly more than asked, never less: size 299 makes three parts of 100
    // bytes, and size 0 still makes parts of one byte.
    const size_t part = size / 3 + 1;
    const std::vector<uint8_t> parts[] = {sample_text(part, 101), sample_binary(part, 102), sample_text(part, 103)};
    const char* names[] = {"PART1.TXT", "PART2.BIN", "PART3.TXT"};
    for (int32_t i = 0; i < 3; ++i) {
        const std::vector<uint8_t>& d = parts[i];
        // Family 1 is shrunk and 2 is reduced with factor 4 (method 5); any other value is
        // imploded with both flags set. Here d is copied into make, not moved, so compressing it
        // in the same call is fine.
        if (method_family == 1) {
            f.push_back(make(names[i], 1, 0, d, shrink(d), "corpus"));
        } else if (method_family == 2) {
            f.push_back(make(names[i], 5, 0, d, reduce(d, 4), "corpus"));
        } else {
            ImplodeOptions o;
            o.flags = 6;
            f.push_back(make(names[i], 6, 6, d, implode(d, o), "corpus"));
        }
    }
    return f;
}

}  // namespace zipfix
