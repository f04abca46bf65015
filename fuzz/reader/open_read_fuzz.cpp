// Fuzzes the reading library: opens the bytes from memory (with a password when
// their count is odd, so that every seed is an archive as it is), lists the
// entries and reads every one, into memory and through a sink that stops early.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reader/dosarchivers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool with_password = (size & 1) != 0;
    std::vector<uint8_t> bytes(data, data + size);
    const dosarchivers::Archive archive =
        dosarchivers::Archive::open_memory(std::move(bytes), with_password ? "SESAME" : "");
    if (!archive.ok()) return 0;
    size_t listed = archive.comment().size();
    for (size_t i = 0; i < archive.entries().size(); ++i) {
        const dosarchivers::Entry& e = archive.entries()[i];
        listed += e.name.size() + e.name_utf8.size() + e.directory_utf8.size() + e.comment.size();
        std::vector<uint8_t> out;
        if (archive.read(i, out) == dosarchivers::Error::none && out.size() != e.size) __builtin_trap();
        size_t calls = 0;
        (void)archive.read(i, [&calls](const uint8_t*, size_t) { return ++calls < 2; });
    }
    return listed == static_cast<size_t>(-1);
}
