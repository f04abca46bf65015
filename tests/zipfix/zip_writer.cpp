// Local headers and data, then the central directory and the end record.
#include "zip_writer.h"

#include <cstdio>

#include "tests/support/bytes.h"
#include "tests/support/checksums.h"

namespace zipfix {
namespace {

// Lays out an archive in memory in one pass and saves it separately. make_member derives the
// checksum and sizes from the data, and write_zip emits a local header, name and data for each
// member while noting where it began. Those offsets then go into the central directory, which
// repeats the same header fields, and the end record points back to the directory. Times are
// constants, so the output does not depend on the clock.
constexpr uint16_t VERSION_NEEDED = 10;
// Hours start at bit 11, minutes at bit 5, and the low five bits count two-second units; the value
// is 0x63C0.
constexpr uint16_t DOS_TIME = (12 << 11) | (30 << 5);            // 12:30:00
constexpr uint16_t DOS_DATE = ((1991 - 1980) << 9) | (5 << 5) | 17;  // 1991-05-17

using test_support::put16;
using test_support::put32;

// These 26 bytes are identical in both headers, so one writer keeps them in agreement. Field order
// is part of the format. With its signature a local header has 30 fixed bytes.
void put_common(std::vector<uint8_t>& out, const ZipMember& m) {
    put16(out, VERSION_NEEDED);
    put16(out, m.flags);
    put16(out, m.method);
    put16(out, DOS_TIME);
    put16(out, DOS_DATE);
    put32(out, m.crc);
    put32(out, static_cast<uint32_t>(m.compressed.size()));
    put32(out, m.uncompressed_size);
    put16(out, static_cast<uint32_t>(m.name.size()));
    put16(out, 0);  // extra field
}

}  // namespace

// The checksum and uncompressed size come from the original, which must be what compressed expands
// to; nothing here checks that.
ZipMember make_member(std::string name, uint16_t method, uint16_t flags, const std::vector<uint8_t>& original,
                      std::vector<uint8_t> compressed) {
    ZipMember m;
    m.name = std::move(name);
    m.method = method;
    m.flags = flags;
    m.compressed = std::move(compressed);
    m.crc = test_support::crc32_of(original);
    m.uncompressed_size = static_cast<uint32_t>(original.size());
    return m;
}

std::vector<uint8_t> write_zip(const std::vector<ZipMember>& members) {
    std::vector<uint8_t> out;
    std::vector<uint32_t> offsets;
    for (const ZipMember& m : members) {
        // Taken before the signature is written, since a directory entry must point at it. A first
        // member with a 5-byte name and 10 data bytes puts the second at 30 + 5 + 10 = 45.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        put32(out, 0x04034b50);
        put_common(out, m);
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.insert(out.end(), m.compressed.begin(), m.compressed.end());
    }
    const uint32_t directory_start = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const ZipMember& m = members[i];
        put32(out, 0x02014b50);
        put16(out, VERSION_NEEDED);  // made by: DOS
        put_common(out, m);
        put16(out, 0);     // comment
        put16(out, 0);     // disk
        put16(out, 0);     // internal attributes
        put32(out, 0x20);  // archive bit
        put32(out, offsets[i]);
        out.insert(out.end(), m.name.begin(), m.name.end());
    }
    // Measured before the end record is appended, so that record is not counted. With no members
    // the size is 0 and the archive is just the 22-byte end record.
    const uint32_t directory_size = static_cast<uint32_t>(out.size()) - directory_start;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(members.size()));
    put16(out, static_cast<uint32_t>(members.size()));
    put32(out, directory_size);
    put32(out, directory_start);
    put16(out, 0);
    return out;
}

bool save_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write, and its result counts
    // because buffered bytes may fail only when flushed.
    return std::fclose(f) == 0 && ok;
}

}  // namespace zipfix
