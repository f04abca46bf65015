// Arbitrary bytes through the packer in arbitrary block sizes, and back
// through the test reader's unpacking: the same bytes, chunks within their
// room, and counts that match the packed stream.
#include <cstring>

#include "tests/support/arc_reader.h"
#include "brenk/coders/packer.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    coders_fuzz::Input in;
    if (!coders_fuzz::split(bytes, size, in)) return 0;
    static brenk::Packer packer;
    // The packer outlives the call. Without this reset and clear, counts of the previous input
    // would add up and the comparison at the end would fail.
    packer.reset();
    packer.clear_counts();
    std::string packed;
    std::uint8_t chunk[brenk::CHUNK_ROOM];
    const auto* data = reinterpret_cast<const std::uint8_t*>(in.data.data());
    std::size_t at = 0;
    while (at < in.data.size()) {
        std::size_t block = std::min(in.next_piece(5632), in.data.size() - at);
        // One pack call may take just part of the block. If 3000 of 5000 bytes are taken, at moves
        // on by 3000 and the next turn offers the other 2000.
        while (block > 0) {
            std::size_t taken = 0;
            const std::size_t n = packer.pack(data + at, block, chunk, &taken);
            coders_fuzz::check(n <= brenk::CHUNK_ROOM, "chunk within its room");
            coders_fuzz::check(taken == block || n >= brenk::CHUNK_LIMIT, "chunk ends early only when full");
            packed.append(reinterpret_cast<const char*>(chunk), n);
            at += taken;
            block -= taken;
        }
    }
    // close can still give up to two bytes, which belong to the stream and must be in it before it
    // is unpacked and counted.
    std::uint8_t tail[2];
    packed.append(reinterpret_cast<const char*>(tail), packer.close(tail));

    std::string out, error;
    coders_fuzz::check(arc_test::unpack_runs(packed, out, error), "packed stream reads back");
    coders_fuzz::check(out == in.data, "packed stream gives the input");
    std::uint32_t counts[brenk::SYMBOL_COUNT] = {};
    // The cast keeps the index positive where char is signed: byte 0x90 would otherwise index -112
    // instead of 144.
    for (char c : packed) ++counts[static_cast<std::uint8_t>(c)];
    coders_fuzz::check(std::memcmp(counts, packer.counts(), sizeof counts) == 0, "counts match");
    return 0;
}
