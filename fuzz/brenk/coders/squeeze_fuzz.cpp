// Arbitrary bytes packed, squeezed from their counts and read back by the
// test reader: the same bytes, and a real size equal to the estimate.
#include "tests/support/arc_reader.h"
#include "brenk/coders/squeezer.h"
#include "fuzz_input.h"
#include "memory_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    coders_fuzz::Input in;
    if (!coders_fuzz::split(bytes, size, in)) return 0;
    static brenk::Packer packer;
    static brenk::Squeezer code;
    // pack_all clears the counts first, so packer.counts() describes this stream alone although
    // the packer is kept between inputs.
    const std::string packed = coders_fuzz::pack_all(packer, in.data);

    // The counts reach the code only through this call, so it must come before the encoder uses
    // the code.
    const std::uint32_t estimate = code.estimate(packer.counts());
    coders_test::MemoryHost host;
    brenk::Garbler garbler;
    garbler.start("");
    static std::uint8_t piece[4096];
    brenk::SqueezeEncoder encoder(host, garbler, code, piece, sizeof piece);
    const auto* p = reinterpret_cast<const std::uint8_t*>(packed.data());
    // Cutting the stream into pieces of 1 to 1539 bytes must not change the result. An empty
    // stream skips the loop and goes straight to finish.
    for (std::size_t at = 0; at < packed.size();) {
        const std::size_t n = std::min(in.next_piece(1539), packed.size() - at);
        encoder.encode(p + at, n);
        at += n;
    }
    const std::uint32_t written = encoder.finish();
    coders_fuzz::check(written == host.archive.size(), "size returned is the size written");
    coders_fuzz::check(written == estimate, "estimate is exact");

    std::string out, error;
    // The result is compared with in.data, not with packed, so expand_data has to undo the
    // squeezing and the packing.
    coders_fuzz::check(arc_test::expand_data(4, host.archive, out, error), "squeezed data reads back");
    coders_fuzz::check(out == in.data, "squeezed data gives the input");
    return 0;
}
