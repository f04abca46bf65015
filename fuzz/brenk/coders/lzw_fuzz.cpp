// Arbitrary bytes crunched (over their packed stream) and squashed, in
// arbitrary chunk sizes, with any text flag, carried ratio and near-end
// state, and read back by the test reader: the same bytes.
#include <vector>

#include "tests/support/arc_reader.h"
#include "brenk/coders/lzw.h"
#include "fuzz_input.h"
#include "memory_host.h"

namespace {

std::string code(coders_fuzz::Input& in, brenk::LzwMode mode, const std::string& input) {
    coders_test::MemoryHost host;
    // A near-end host: its input has had a short read.
    if (in.flags & 2) {
        host.open(std::string(1, 'x'));
        std::uint8_t one;
        host.read_block(&one, 1);
    }
    // A small temporary buffer now and then, so the output spills.
    static std::vector<std::uint8_t> buffer(63488);
    brenk::TempOutput temp(buffer.data(), (in.flags & 4) ? 4096 : buffer.size());
    temp.start(host);
    static brenk::LzwCoder coder;
    std::uint32_t switch_ratio = (in.flags & 8) ? in.seed : 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(input.data());
    brenk::CoderWorkAreas::RatioUse use;
    coder.start(mode, in.flags & 1, p[0], temp, host, switch_ratio, use);
    for (std::size_t at = 1; at < input.size();) {
        const std::size_t n = std::min(in.next_piece(5632), input.size() - at);
        coder.compress(p + at, n);
        at += n;
    }
    const std::uint32_t size = coder.finish();
    brenk::Garbler none;
    none.start("");
    static std::uint8_t scratch[8192];
    temp.copy_to_output(none, scratch, sizeof scratch);
    coders_fuzz::check(size == host.archive.size(), "size returned is the size written");
    return host.archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    coders_fuzz::Input in;
    if (!coders_fuzz::split(bytes, size, in) || in.data.empty()) return 0;
    std::string out, error;

    const std::string squashed = code(in, brenk::LzwMode::squash, in.data);
    coders_fuzz::check(arc_test::expand_data(9, squashed, out, error), "squashed data reads back");
    coders_fuzz::check(out == in.data, "squashed data gives the input");

    static brenk::Packer packer;
    const std::string packed = coders_fuzz::pack_all(packer, in.data);
    const std::string crunched = code(in, brenk::LzwMode::crunch, packed);
    coders_fuzz::check(arc_test::expand_data(8, crunched, out, error), "crunched data reads back");
    coders_fuzz::check(out == in.data, "crunched data gives the input");
    return 0;
}
