// The directory of one ZIP archive: the end record, the archive comment and one
// ZipEntry per member of the central directory, gathered in the EntryTable.
#pragma once

#include <cstdint>

#include "unkavro/options.h"

namespace unkavro {

inline constexpr uint8_t END_SIGNATURE[4] = {'P', 'K', 5, 6};
inline constexpr uint8_t CENTRAL_SIGNATURE[4] = {'P', 'K', 1, 2};
inline constexpr uint8_t LOCAL_SIGNATURE[4] = {'P', 'K', 3, 4};

inline constexpr uint32_t END_RECORD_SIZE = 22;
inline constexpr uint32_t CENTRAL_FIXED_SIZE = 42;  // after the signature
inline constexpr uint32_t LOCAL_FIXED_SIZE = 26;    // after the signature
inline constexpr uint32_t MAX_ENTRIES = 16382;      // the table stays within 64 KB
inline constexpr uint32_t MAX_VARIABLE_PART = 65488;

// The fixed fields of a central directory file header, then its variable part.
struct ZipEntry {
    uint16_t version_made_by;
    uint16_t version_needed;
    uint16_t flags;
    uint16_t method;
    uint16_t time;
    uint16_t date;
    uint32_t crc32;
    uint32_t compressed_size;
    uint32_t uncompressed_size;
    uint16_t name_length;  // of the name as held: shorter once a UTF-8 name is converted
    uint16_t extra_length;
    uint16_t comment_length;
    uint16_t disk_start;
    uint16_t internal_attributes;
    uint32_t external_attributes;
    uint32_t local_header_offset;
    const uint8_t* variable;  // name (in code page 437), extra field and comment
    bool name_lossy;          // the stored name had characters code page 437 lacks

    const uint8_t* name() const { return variable; }
    bool encrypted() const { return (flags & 1) != 0; }
};

struct EntryTable {
    ZipEntry** slots = nullptr;  // count + 1 slots; the last holds the sentinel
    uint32_t count = 0;
};

struct ZipDirectory {
    char path[80] = {};
    uint8_t* end_record = nullptr;  // the 22 fixed bytes followed by the comment
    EntryTable table;
    // Bytes in front of the archive that its offsets do not count (a
    // self-extractor's program, or anything prepended): added to every local
    // header offset.
    uint32_t shift = 0;
    uint32_t central_start = 0;  // where the first central header was found
};

// The entry that sorts after or with every real entry under every comparator.
extern const ZipEntry SENTINEL;

// Opens the archive, announces it, finds the end record, shows the comment and
// reads the central directory. On failure it has warned and closed the archive.
struct RunState;
bool open_zip_archive(const RunSettings& settings, RunState& run, const char* path, uint32_t file_size);
// Frees the entries, the table and the end record copy, and closes the archive.
void free_directory(RunState& run);


}  // namespace unkavro
