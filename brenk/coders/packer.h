// Run-length packing: the stream of ARC method 3 and the first stage of
// squeezing and crunching.
//
// 0x90 is the run marker: "b 0x90 n" stands for n copies of b, and "0x90 0x00"
// for one literal 0x90, which therefore never starts a run. In mid-file runs
// are coded from six equal bytes on and shorter ones are written out as they
// are; only a run still held back at the very end of the file is coded from
// three bytes on. The state survives chunk and block limits, so runs span
// them. Every output byte is counted for the squeezer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brenk {

inline constexpr std::uint8_t RUN_MARKER = 0x90;
// A chunk is full at this many bytes; a run that ends at 1535 can add up to
// three more, hence the room.
inline constexpr std::size_t CHUNK_LIMIT = 1536;
inline constexpr std::size_t CHUNK_ROOM = CHUNK_LIMIT + 3;
// Byte values 0-255 and the end symbol 256.
inline constexpr std::size_t SYMBOL_COUNT = 257;
inline constexpr std::uint16_t END_SYMBOL = 256;

struct PackerState {
    std::uint8_t last_byte = 0;
    bool have_last = false;
    // 0: no run; 3: a pair, the second copy held back; k >= 4: k - 1 equal
    // bytes seen, the first written and the others held back.
    std::uint16_t run_state = 0;
};

class Packer {
public:
    // Forgets any pending run; the counts are left alone.
    void reset() { state_ = PackerState{}; }
    void clear_counts();

    // Packs from in[0..count) into chunk (CHUNK_ROOM bytes) until the input is
    // used up or the chunk holds CHUNK_LIMIT bytes or more. Returns the chunk
    // length; *taken receives the number of input bytes consumed.
    std::size_t pack(const std::uint8_t* in, std::size_t count, std::uint8_t* chunk,
                     std::size_t* taken);

    // Ends the stream: writes 0, 1 or 2 bytes to out (counted) and returns how
    // many. The state is reset.
    std::size_t close(std::uint8_t* out);

    std::uint32_t* counts() { return counts_; }
    const std::uint32_t* counts() const { return counts_; }

private:
    PackerState state_;
    std::uint32_t counts_[SYMBOL_COUNT] = {};
};

}  // namespace brenk
