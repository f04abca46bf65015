// The catalogue of test members: for each, its name, method, flags, original
// bytes and compressed bytes, grouped into archives by method.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shrink_encoder.h"
#include "zip_writer.h"

namespace zipfix {

struct Fixture {
    std::string name;
    uint16_t method = 0;
    uint16_t flags = 0;
    std::vector<uint8_t> original;
    std::vector<uint8_t> compressed;
    std::string what;  // the feature it exercises
    ShrinkStats shrink;  // for shrunk members: what the encoder sent
};

std::vector<Fixture> shrunk_fixtures();
std::vector<Fixture> reduced_fixtures();
std::vector<Fixture> imploded_fixtures();

// Tree shapes of imploded members that a table decoder can get wrong.
struct TreeShapes {
    std::vector<uint8_t> literal_255_short;     // literal 255 has a 2-bit code
    std::vector<uint8_t> literal_flat;          // all 8 bits: the all-zero code is 8 bits
    std::vector<uint8_t> literal_deep_13;       // 13-bit codes beyond the first 6 zero bits
    std::vector<uint8_t> literal_deep_16;       // 15- and 16-bit codes beyond the first 8 zero bits
    std::vector<uint8_t> small_flat;            // 64 symbols of 6 bits: the all-zero code is 6 bits
    std::vector<uint8_t> small_deep;            // 13- and 16-bit codes beyond the first 8 zero bits
};
TreeShapes tree_shapes();

std::vector<ZipMember> to_members(const std::vector<Fixture>& fixtures);

// Large members for timing: about `size` bytes per method family.
std::vector<Fixture> corpus_fixtures(uint16_t method_family, size_t size);

}  // namespace zipfix
