// The MRV container: a 7-byte header, then tagged records (directory, entry with
// its data, end), all little-endian. One reader walks the open archive record by
// record; the writers produce a new archive through the spill blocks.
#pragma once

#include <cstdint>

#include "dos/files.h"

namespace morva {

struct EntryNode;

enum : uint16_t { TAG_DIRECTORY = 0xD180, TAG_ENTRY = 0xF123, TAG_END = 0xF813 };
enum : uint8_t { TYPE_STORED = 0, TYPE_COMPRESSED = 1 };

inline constexpr uint16_t HEADER_SIZE = 7;
inline constexpr uint8_t FORMAT_VERSION = 0x04;
inline constexpr uint16_t MAX_DIRECTORY_RECORD = 84;
inline constexpr uint16_t MIN_DIRECTORY_RECORD = 5;
inline constexpr uint16_t MAX_ENTRY_RECORD = 37;
inline constexpr uint16_t MIN_ENTRY_RECORD = 25;
inline constexpr uint16_t ENTRY_NAME_OFFSET = 24;
inline constexpr uint16_t END_RECORD_SIZE = 4;
inline constexpr uint16_t ATTR_SUBDIRECTORY = 0x10;

struct EntryRecord {
    uint16_t length = 0;
    uint8_t reserved = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint16_t attributes = 0;
    uint8_t type = 0;
    uint32_t size = 0;
    uint32_t packed_size = 0;
    uint32_t crc = 0;
    char name[MAX_ENTRY_RECORD - ENTRY_NAME_OFFSET + 1] = {};  // always terminated

    bool is_directory() const { return (attributes & ATTR_SUBDIRECTORY) != 0; }
};

struct ArchiveReader {
    dos::Handle handle = 0;
    bool open = false;
    uint32_t position = 0;
    uint8_t header[HEADER_SIZE] = {};
    uint8_t directory_raw[MAX_DIRECTORY_RECORD] = {};
    uint16_t directory_length = 0;
    char directory_path[MAX_DIRECTORY_RECORD - 4 + 1] = {};  // always terminated
    uint8_t entry_raw[MAX_ENTRY_RECORD] = {};
    EntryRecord entry;
    uint8_t end_raw[END_RECORD_SIZE] = {};
    bool directory_seen = false;  // the walk has passed a directory record
    // The buffer copy_entry moves entry data through.
    uint8_t* copy_buffer = nullptr;
    uint32_t copy_buffer_size = 0;
};

// The archive the run is reading.
ArchiveReader& archive_reader();

// Opens the archive: error 21 for a missing path or file, error 9 otherwise.
void open_archive(const char* path, uint8_t mode);
// Whether a run that changes the archive may put a new file in its place: not
// when it is read-only (it is never replaced), nor while another program holds
// it against change (another run putting its own new archive in place). Opens
// the archive for that run with the sharing value `share` (the archive's own
// bytes are only read) and returns true; returns false when there is no archive;
// otherwise ends the run with error 9 and the path, before anything is written.
// A directory of that name is no archive to hold: the rename fails later (15).
bool hold_archive_to_replace(const char* path, uint8_t share);
void close_archive();
// Reads the header; error 20 when its magic is wrong.
void read_header();
// The walk every command makes over the records: reads the next record and
// returns TAG_DIRECTORY, TAG_ENTRY or TAG_END. One rule of damage (error 22) for
// every command: a record too long or too short for its tag, the end of the file
// inside a record or before the end record, an unrecognised tag, an entry record
// before the first directory record, and a subdirectory entry with data.
uint16_t next_record();
// Walks the records after the header to the end record under the same rule, then
// goes back. A command that rewrites the archive calls it before it writes
// anything, so it never writes out an archive it has read as damaged.
void check_records();
// Moves past the current entry's data.
void skip_entry_data();
// Reads exactly count bytes of entry data (error 12 on failure, 22 at the end).
void read_archive_exact(uint8_t* buffer, uint32_t count);
// Reads up to count bytes of entry data (error 12 on failure); fewer at the end of
// the file. Returns the count read.
uint32_t read_archive_some(uint8_t* buffer, uint32_t count);
void seek_archive(uint32_t position);

// The buffer copy_entry moves entry data through.
void set_copy_buffer(uint8_t* buffer, uint32_t size);

void write_new_header();
void rewrite_header();
void write_directory_record(const char* path);
void copy_directory_record();
void write_subdirectory_entry(const EntryNode& node);
void copy_entry(uint32_t data_bytes);
void write_end_record();

// Decodes an entry record of `length` bytes (MIN_ENTRY_RECORD to MAX_ENTRY_RECORD).
void decode_entry_record(const uint8_t* raw, uint16_t length, EntryRecord& entry);
// The path of a directory record of `length` bytes into path (MAX_DIRECTORY_RECORD - 3 bytes).
void decode_directory_path(const uint8_t* raw, uint16_t length, char* path);

// Encodes an entry record; returns its length.
uint16_t encode_entry_record(const EntryRecord& entry, uint8_t* out);

}  // namespace morva
