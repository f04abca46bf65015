// Arbitrary files through compress_file under any settings, buffer sizes
// and password, read back by the test reader: one entry, the same bytes,
// the right length and CRC-16.
#include <vector>

#include "tests/support/arc_reader.h"
#include "brenk/coders/coders.h"
#include "fuzz_input.h"
#include "memory_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    coders_fuzz::Input in;
    if (!coders_fuzz::split(bytes, size, in)) return 0;
    static const std::size_t sizes[] = {4096, 6144, 63488, 1 << 20};
    // The top two flag bits give an index from 0 to 3, so the table needs no range check: flags
    // 0x80 shifts to 2 and picks 63488.
    coders_test::MemoryHost host(sizes[in.flags >> 6]);
    // Both work areas are built once per process, so each input runs on what the one before left
    // in them; the host is new every time.
    static brenk::CoderWorkAreas small_temp(4096), large_temp(63488);
    brenk::CoderWorkAreas& run = (in.flags & 32) ? small_temp : large_temp;
    brenk::FileOptions options;
    options.squash_disabled = in.flags & 1;
    options.large_file = in.flags & 2;
    options.huge_file = in.flags & 4;
    const std::string password = (in.flags & 8) ? "PASSWORD" : "";
    options.password = password;
    host.open(in.data);
    const brenk::EntryResult r = brenk::compress_file(host, options, run);

    std::vector<arc_test::Entry> entries;
    std::string out, error;
    // host.archive holds just what compress_file wrote, so the end marker is joined on before it
    // is read as an archive.
    coders_fuzz::check(arc_test::read_archive(host.archive + arc_test::END_MARKER, entries, error),
                       "archive reads back");
    // This has to pass before entries[0] is touched below, since check aborts on an empty list.
    coders_fuzz::check(entries.size() == 1, "one entry");
    coders_fuzz::check(entries[0].method == r.method && entries[0].size == r.size, "header as returned");
    coders_fuzz::check(arc_test::expand(entries[0], password, out, error), "entry expands with its CRC");
    coders_fuzz::check(out == in.data, "entry gives the file");
    return 0;
}
