// A fixed benchmark corpus generated from a seed: prose, C-like source code and
// several kinds of binary data, so every run on every machine measures the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CorpusPart {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<CorpusPart> make_corpus();
