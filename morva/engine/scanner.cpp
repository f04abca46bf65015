// The scan loop with its lazy step, the literal runs and the window slide.
#include "morva/engine/scanner.h"

#include <cstring>

#include "morva/engine/part_parse.h"

namespace morva::engine {

uint32_t read_into_window(Scanner& s, uint32_t pos, uint32_t count) {
    uint32_t got = s.read_source(s.context, s.finder.window + pos, static_cast<uint16_t>(count));
    if (got > count) got = count;
    *s.bytes_in += got;
    return got;
}

// Block 0 holds the oldest bytes of a fresh window, so refills begin there. A short first read is
// taken as the end of input.
void scanner_start(Scanner& s, uint32_t filled) {
    s.input_ended = filled != WINDOW_SIZE;
    s.lookahead = filled;
    s.scan_pos = 0;
    s.literal_start = 0;
    s.refill_pos = 0;
    match_finder_start(s.finder, filled);
}

namespace {

// One literal token for each byte from literal_start up to e - 1.
template <class Out>
void emit_literals(Scanner& s, Out& out, uint32_t e) {
    const uint8_t* window = s.finder.window;
    // Compares with != because the run may wrap: from 32766 to 2 it emits 32766, 32767, 0 and 1.
    for (uint32_t q = s.literal_start; q != e; q = (q + 1) & WINDOW_MASK) out.literal(window[q]);
    s.literal_start = e;
}

template <class Out>
void emit_match(Scanner& s, Out& out, uint32_t length, uint32_t distance) {
    out.match(length, distance);
    s.literal_start = (s.literal_start + length) & WINDOW_MASK;
}

void refill_window(Scanner& s) {
    if (s.input_ended) return;
    // Must come before the read: retire_block finds each position's chain by hashing the old
    // bytes, which the read overwrites.
    retire_block(s.finder, s.refill_pos);
    uint32_t got = read_into_window(s, s.refill_pos, REFILL_BLOCK);
    if (s.refill_pos == 0) {
        uint8_t* window = s.finder.window;
        std::memcpy(window + WINDOW_SIZE, window, got < MIRROR_SIZE ? got : MIRROR_SIZE);
    }
    s.lookahead += got;
    if (got != REFILL_BLOCK) {
        s.input_ended = true;
    } else {
        s.refill_pos = (s.refill_pos + REFILL_BLOCK) & WINDOW_MASK;
    }
}

}  // namespace

// p is the next position to search and a the number of valid bytes from it on. After a match the
// following position is searched too, and the earlier match is emitted only if the later one is no
// longer.
template <class Out>
void scan_input(Scanner& s, Out& out) {
    MatchFinder& mf = s.finder;
    uint32_t p = s.scan_pos;
    uint32_t a = s.lookahead;
    for (;;) {
        uint32_t length = find_match(mf, p, a);
        if (length == 0) {
            p = (p + 1) & WINDOW_MASK;
            --a;
        } else {
            uint32_t distance = mf.match_distance;
            // Near the end a match is cut to the bytes that remain.
            if (a < MIN_LOOKAHEAD && length > a) {
                length = a;
                // Three bytes or fewer remain, and they go out as literals in the final
                // emit_literals.
                if (length < 4) {
                    s.scan_pos = (p + length) & WINDOW_MASK;
                    break;
                }
            }
            uint32_t q = p;  // position of the pending match (length, distance)
            for (;;) {
                p = (q + 1) & WINDOW_MASK;
                --a;
                uint32_t next;
                if (a < MIN_LOOKAHEAD) {
                    // Literals are copied from the window, so they leave before the refill
                    // overwrites its oldest block. No clean point is made here, as a match is
                    // pending.
                    s.lookahead = a;
                    emit_literals(s, out, q);
                    refill_window(s);
                    a = s.lookahead;
                    next = find_match(mf, p, a);
                    if (next > a) next = a;
                } else {
                    next = find_match(mf, p, a);
                }
                if (length >= next) {
                    emit_literals(s, out, q);
                    // find_match already inserted q and q + 1, so a length of 5 adds q + 2 to q +
                    // 4.
                    insert_positions(mf, (q + 1) & WINDOW_MASK, length - 2);
                    emit_match(s, out, length, distance);
                    p = (q + length) & WINDOW_MASK;
                    // a was already lowered for q: 100 bytes at q and a length of 5 leave 95.
                    a = a + 1 - length;
                    break;
                }
                // The later match is longer: the byte at q stays a literal.
                length = next;
                distance = mf.match_distance;
                q = p;
            }
        }
        if (a >= MIN_LOOKAHEAD) continue;
        // clean_point and refill_window work on the stored lookahead, so the local goes back
        // first.
        s.lookahead = a;
        s.scan_pos = p;
        emit_literals(s, out, p);
        out.clean_point(s);
        refill_window(s);
        a = s.lookahead;
        if (a == 0) break;
    }
    emit_literals(s, out, s.scan_pos);
}

template void scan_input<AreaTokens>(Scanner& s, AreaTokens& out);
template void scan_input<PartTokens>(Scanner& s, PartTokens& out);

}  // namespace morva::engine
