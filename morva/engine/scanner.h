// The scan: slides the source through the ring window and chooses tokens with a
// one-step lazy evaluation over the match finder's results.
//
// The window is refilled 512 bytes at a time into its oldest block whenever fewer
// than 256 bytes of look-ahead remain, so while the source lasts every search sees
// 256 to 767 bytes ahead; once it has ended the scan runs the look-ahead down to 0.
#pragma once

#include <cstdint>

#include "morva/engine/match_finder.h"
#include "morva/engine/token_buffer.h"

namespace morva::engine {

inline constexpr uint32_t REFILL_BLOCK = 512;
inline constexpr uint32_t MIN_LOOKAHEAD = 256;

struct Scanner {
    MatchFinder finder;
    TokenArea* tokens;
    uint16_t (*read_source)(void* context, uint8_t* buffer, uint16_t count);
    void* context;
    uint32_t* bytes_in;
    uint32_t scan_pos;
    uint32_t lookahead;      // valid bytes from scan_pos on
    uint32_t literal_start;  // first position not yet covered by a token
    uint32_t refill_pos;     // end of the valid bytes, where the oldest lie
    bool input_ended;
};

// Reads up to count bytes into the window; the result is clamped to count.
uint32_t read_into_window(Scanner& s, uint32_t pos, uint32_t count);

// Sets up a run after the first read brought `filled` (> 0) bytes.
void scanner_start(Scanner& s, uint32_t filled);

// Where the scan's tokens go: the token area of a stream being written.
struct AreaTokens {
    TokenArea* area;
    void literal(uint8_t value) { add_literal(*area, value); }
    void match(uint32_t length, uint32_t distance) { add_match(*area, length, distance); }
    // Called at each refill of the scan where no match is pending, every token
    // before the scan position emitted (s.scan_pos, s.lookahead set).
    void clean_point(Scanner&) {}
};

// Runs the scan to the end of the source and emits the last literals. Out is
// AreaTokens or the part parse's token log (part_parse.cpp).
template <class Out>
void scan_input(Scanner& s, Out& out);

}  // namespace morva::engine
