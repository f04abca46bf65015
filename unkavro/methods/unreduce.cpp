// Unreduce: follower-set coding over a run-length and copy expansion.
//
// Each byte is coded by the set of likely followers of the byte before it: a 0 bit
// and a short index into the set, or a 1 bit and the plain byte. The bytes that
// come out feed a small state machine in which 144 escapes a literal 144 or a copy
// of up to 385 bytes from up to 4,096 bytes back. Sets are stored slot-major and
// padded by repetition, so one lookup on the next 5 bits finds the follower while
// only the set's own index width is consumed.
#include <cstdint>
#include <cstring>

#include "unkavro/methods/bit_reader.h"
#include "unkavro/methods/member_io.h"
#include "unkavro/methods/window_writer.h"

namespace unkavro {
namespace {

constexpr uint32_t HISTORY = 4096;
constexpr uint32_t SLOTS = 32;
constexpr uint32_t ESCAPE = 144;

struct FollowerSets {
    uint8_t follower[SLOTS][256];  // slot-major
    uint8_t index_bits[256];       // 0 for an empty set
};

uint32_t index_bits_for(uint32_t count) {
    uint32_t b = 1;
    while ((1u << b) < count) ++b;
    return b;
}

// Loads the 256 sets; false on a count above 32.
bool load_sets(BitReader& bits, FollowerSets& sets) {
    for (int32_t j = 255; j >= 0; --j) {
        bits.refill();
        const uint32_t n = bits.take(6);
        if (n == 0) continue;
        if (n > SLOTS) return false;
        for (uint32_t i = 0; i < n; ++i) {
            bits.refill();
            sets.follower[i][j] = static_cast<uint8_t>(bits.take(8));
        }
        const uint32_t b = index_bits_for(n);
        sets.index_bits[j] = static_cast<uint8_t>(b);
        const uint32_t period = 1u << b;
        for (uint32_t i = period; i < SLOTS; ++i) sets.follower[i][j] = sets.follower[i % period][j];
    }
    return true;
}

// Both stages in one loop, the state in locals (see BitReader).
void expand(BitReader bits, const FollowerSets& sets, MemberStream& io, uint32_t factor) {
    const uint32_t length_mask = 255u >> factor;
    const uint32_t high_shift = 8 - factor;
    WindowWriter win(io, HISTORY);
    uint8_t* const window = win.base();
    uint32_t pos = win.start();
    uint32_t limit = win.limit();
    uint32_t prev = 0;
    uint32_t state = 0;
    uint32_t length = 0;
    uint32_t high = 0;
    for (;;) {
        if (pos >= limit && !win.advance(pos, limit)) break;
        bits.refill();
        if (bits.bits() <= 0) break;
        uint32_t byte;
        const uint32_t b = sets.index_bits[prev];
        if (b == 0) {
            byte = bits.take(8);
        } else if (bits.peek(1) != 0) {
            byte = bits.take(9) >> 1;
        } else {
            byte = sets.follower[bits.peek(6) >> 1][prev];
            bits.consume(1 + b);
        }
        prev = byte;

        if (state == 0) {
            if (byte != ESCAPE) {
                window[pos++] = static_cast<uint8_t>(byte);
            } else {
                state = 1;
            }
        } else if (state == 1) {
            if (byte == 0) {
                window[pos++] = ESCAPE;
                state = 0;
            } else {
                length = (byte & length_mask) + 3;
                high = byte >> high_shift;
                state = (byte & length_mask) == length_mask ? 3 : 2;
            }
        } else if (state == 3) {
            length += byte;
            state = 2;
        } else {
            window_copy(window + pos, high * 256 + byte + 1, length);
            pos += length;
            state = 0;
        }
    }
    win.finish(pos, bits);
}

}  // namespace

void unreduce(MemberStream& io, const MethodParams& params) {
    io.announce(MemberAction::unreducing);
    io.begin_input(params.compressed_size, params.uncompressed_size);

    // Methods 2..5; anything else is held to that range so distances stay in the history.
    uint32_t factor = params.method >= 2 ? params.method - 1u : 1u;
    if (factor > 4) factor = 4;
    BitReader bits(io);
    // Slots past a set's count read as 0: every member starts from cleared sets.
    FollowerSets sets;
    std::memset(&sets, 0, sizeof sets);
    if (!load_sets(bits, sets)) {
        io.bad_data(true);
        io.flush_output();
        return;
    }

    expand(bits, sets, io, factor);
}

}  // namespace unkavro
