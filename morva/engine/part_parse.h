// The part parse's token output: tokens into a PartParse, and the search state
// noted at the part's start and end points.
#pragma once

#include "morva/engine/engine.h"
#include "morva/engine/scanner.h"

namespace morva::engine {

struct PartTokens {
    PartParse* parse;
    const PartSource* source;
    void literal(uint8_t value) {
        parse->tokens.push_back(value);
        ++parse->token_count;
    }
    void match(uint32_t length, uint32_t distance) {
        parse->tokens.push_back(static_cast<uint16_t>(256 + length));
        parse->tokens.push_back(static_cast<uint16_t>(distance - 1));
        ++parse->token_count;
    }
    void clean_point(Scanner& s);
};

}  // namespace morva::engine
