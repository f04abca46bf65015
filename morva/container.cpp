// Reading and writing the records of an MRV archive.
#include "morva/container.h"

#include <cstring>

#include "common/endian.h"
#include "morva/errors.h"
#include "morva/run_state.h"
#include "morva/spill.h"
#include "morva/tree.h"

namespace morva {

// Reads an archive as a chain of tagged records through the one shared reader of the run, and
// writes the same records out through spill_write. A reading pass opens the archive, takes the
// header, then calls next_record until the end tag, reading, copying or skipping the data after
// each entry before the next call. The reader holds the handle, the tracked position and the raw
// and decoded form of the latest records, which the copy functions write out again. Structural
// damage ends in fatal instead of a return value.
ArchiveReader& archive_reader() { return run_state().reader; }

namespace {

// A short read is no error here; callers compare the returned count. Seeks are relative to the
// tracked position, so archive reads have to pass through here to keep it true.
uint32_t read_archive(void* buffer, uint32_t count) {
    ArchiveReader& reader = archive_reader();
    dos::Result<uint32_t> got = dos::read_file(reader.handle, buffer, count);
    if (!got.ok()) fatal(ERR_READ);
    reader.position += got.value;
    return got.value;
}

// Copies a text field that need not hold its terminator inside the record.
void copy_terminated(char* out, const uint8_t* field, uint32_t size) {
    uint32_t n = 0;
    while (n < size && field[n] != 0) {
        out[n] = static_cast<char>(field[n]);
        ++n;
    }
    // The terminator is added even when the field has none, so out needs room for size + 1
    // characters.
    out[n] = '\0';
}

void decode_entry(uint16_t length) {
    ArchiveReader& reader = archive_reader();
    decode_entry_record(reader.entry_raw, length, reader.entry);
}

// One record: its tag, or 0 for an unrecognised one.
uint16_t read_record() {
    ArchiveReader& reader = archive_reader();
    uint32_t start = reader.position;
    // The record's length is not known yet, so the largest entry record is requested in one go.
    // Near the end of the archive fewer bytes come back, which is normal.
    uint32_t got = read_archive(reader.entry_raw, MAX_ENTRY_RECORD);
    if (got < 4) fatal(ERR_DAMAGED);
    uint16_t tag = common::load_le16(reader.entry_raw);
    uint16_t length = common::load_le16(reader.entry_raw + 2);
    switch (tag) {
        case TAG_DIRECTORY: {
            if (length > MAX_DIRECTORY_RECORD || length < MIN_DIRECTORY_RECORD) fatal(ERR_DAMAGED);
            // Read again from its start into a buffer of its own, so that the entries read
            // afterwards leave the current directory's record intact for copy_directory_record.
            seek_archive(start);
            if (read_archive(reader.directory_raw, length) < length) fatal(ERR_DAMAGED);
            reader.directory_length = length;
            decode_directory_path(reader.directory_raw, length, reader.directory_path);
            return tag;
        }
        case TAG_ENTRY:
            if (length > MAX_ENTRY_RECORD || length < MIN_ENTRY_RECORD || got < length)
                fatal(ERR_DAMAGED);
            // The first read usually ran on into the entry's data; this puts the position on the
            // first data byte.
            seek_archive(start + length);
            decode_entry(length);
            return tag;
        case TAG_END:
            if (length > END_RECORD_SIZE) fatal(ERR_DAMAGED);
            seek_archive(start);
            read_archive(reader.end_raw, length);
            return tag;
        default: return 0;
    }
}

}  // namespace

// The offsets mirror encode_entry_record, so both must change together. The length must be at
// least ENTRY_NAME_OFFSET, or the name's size wraps around.
void decode_entry_record(const uint8_t* raw, uint16_t length, EntryRecord& e) {
    e.length = length;
    e.reserved = raw[4];
    e.time = common::load_le16(raw + 5);
    e.date = common::load_le16(raw + 7);
    e.attributes = common::load_le16(raw + 9);
    e.type = raw[11];
    e.size = common::load_le32(raw + 12);
    e.packed_size = common::load_le32(raw + 16);
    e.crc = common::load_le32(raw + 20);
    copy_terminated(e.name, raw + ENTRY_NAME_OFFSET, length - ENTRY_NAME_OFFSET);
}

void decode_directory_path(const uint8_t* raw, uint16_t length, char* path) {
    copy_terminated(path, raw + 4, length - 4u);
}

// The reader holds one archive at a time: a previous one has to be closed first, as its handle is
// overwritten here.
void open_archive(const char* path, uint8_t mode) {
    ArchiveReader& reader = archive_reader();
    dos::Result<dos::Handle> opened = dos::open_file(path, mode);
    if (!opened.ok()) {
        if (opened.error == dos::ERROR_FILE_NOT_FOUND || opened.error == dos::ERROR_PATH_NOT_FOUND)
            fatal(ERR_ARCHIVE_NOT_FOUND);
        fatal(ERR_OPEN, path);
    }
    reader.handle = opened.value;
    reader.open = true;
    reader.position = 0;
    reader.directory_seen = false;
}

bool hold_archive_to_replace(const char* path, uint8_t share) {
    const dos::Result<uint8_t> attributes = dos::get_attributes(path);
    // With no attributes to be had, or a directory of that name, nothing is opened and the reader
    // stays as it was.
    if (!attributes.ok() || (attributes.value & dos::ATTR_DIRECTORY) != 0) return false;
    // Opened for writing, so that the open fails where the replacement would (a
    // read-only archive, one another opener denies writing) and keeps out an
    // opener that would deny it; then only read, so that other runs
    // may read it meanwhile.
    open_archive(path, dos::ACCESS_READ_WRITE | share);
    if (dos::stop_writing(archive_reader().handle) != dos::ERROR_NONE) fatal(ERR_OPEN, path);
    return true;
}

void close_archive() {
    ArchiveReader& reader = archive_reader();
    if (!reader.open) return;
    // Cleared before the close, so a further call returns at once even when this close fails.
    reader.open = false;
    if (dos::close_file(reader.handle) != dos::ERROR_NONE) fatal(ERR_CLOSE);
}

// Moves by relative steps, so positions beyond the 31 bits of one seek are reached.
void seek_archive(uint32_t position) {
    ArchiveReader& reader = archive_reader();
    int64_t delta = static_cast<int64_t>(position) - static_cast<int64_t>(reader.position);
    while (delta != 0) {
        // Going from 0 to 3,000,000,000 takes a step of 2,147,483,647 and one of 852,516,353.
        int64_t step = delta > INT32_MAX ? INT32_MAX : delta < -INT32_MAX ? -INT32_MAX : delta;
        if (!dos::seek_file(reader.handle, static_cast<int32_t>(step), dos::SEEK_FROM_CURRENT).ok())
            fatal(ERR_SEEK);
        delta -= step;
    }
    reader.position = position;
}

void read_header() {
    ArchiveReader& reader = archive_reader();
    uint32_t got = read_archive(reader.header, HEADER_SIZE);
    const uint8_t* h = reader.header;
    // The signature is judged first: a 2-byte file is not an archive at all, while one with the
    // right three bytes but a cut header counts as damaged.
    if (got < 3 || h[0] != 'Q' || h[1] != 'V' || h[2] != 0x1A) fatal(ERR_NOT_MRV);
    if (got < HEADER_SIZE) fatal(ERR_DAMAGED);
}

// Leaves the position right after the record, so an entry's packed_size bytes must be consumed
// before the next call.
uint16_t next_record() {
    ArchiveReader& reader = archive_reader();
    const uint16_t tag = read_record();
    if (tag == 0 || (tag == TAG_ENTRY && !reader.directory_seen)) fatal(ERR_DAMAGED);
    // No data follow a subdirectory entry; one that claims some would be skipped by
    // one command and read as the next record by another.
    if (tag == TAG_ENTRY && reader.entry.is_directory() && reader.entry.packed_size != 0) fatal(ERR_DAMAGED);
    if (tag == TAG_DIRECTORY) reader.directory_seen = true;
    return tag;
}

// Walks the records up to the end tag before anything is done with them. Data are skipped by
// seeking, so their contents and CRCs are not checked.
void check_records() {
    ArchiveReader& reader = archive_reader();
    const uint32_t start = reader.position;
    for (;;) {
        const uint16_t tag = next_record();
        if (tag == TAG_END) break;
        if (tag == TAG_ENTRY) skip_entry_data();
    }
    seek_archive(start);
    // Reset with the position, so the next pass again demands a directory record before the first
    // entry.
    reader.directory_seen = false;
}

void skip_entry_data() {
    ArchiveReader& reader = archive_reader();
    // Data reaching past 4 GiB cannot belong to a DOS file.
    uint64_t next = static_cast<uint64_t>(reader.position) + reader.entry.packed_size;
    // In 32 bits, position 4,294,967,000 plus 500 would wrap to 204 and send the walk backwards.
    if (next > UINT32_MAX) fatal(ERR_DAMAGED);
    seek_archive(static_cast<uint32_t>(next));
}

void read_archive_exact(uint8_t* buffer, uint32_t count) {
    if (read_archive(buffer, count) < count) fatal(ERR_DAMAGED);
}

uint32_t read_archive_some(uint8_t* buffer, uint32_t count) { return read_archive(buffer, count); }

// Only the pointer is kept, so the memory must last through the final copy_entry. A size of 0
// would keep that loop from advancing.
void set_copy_buffer(uint8_t* buffer, uint32_t size) {
    ArchiveReader& reader = archive_reader();
    reader.copy_buffer = buffer;
    reader.copy_buffer_size = size;
}

void write_new_header() {
    const uint8_t header[HEADER_SIZE] = {'Q', 'V', 0x1A, HEADER_SIZE, 0, FORMAT_VERSION, 0};
    spill_write(header, HEADER_SIZE);
}

// Needs read_header first: apart from the version, the bytes of the old header are carried over.
void rewrite_header() {
    uint8_t header[HEADER_SIZE];
    std::memcpy(header, archive_reader().header, HEADER_SIZE);
    header[5] = FORMAT_VERSION;
    spill_write(header, HEADER_SIZE);
}

void write_directory_record(const char* path) {
    uint8_t record[MAX_DIRECTORY_RECORD];
    size_t path_length = std::strlen(path);
    // Tag and length take 4 bytes and the terminator 1, so a path of 4 characters gives a record
    // of 9. The whole must fit MAX_DIRECTORY_RECORD.
    uint16_t length = static_cast<uint16_t>(5 + path_length);
    common::store_le16(record, TAG_DIRECTORY);
    common::store_le16(record + 2, length);
    std::memcpy(record + 4, path, path_length + 1);
    spill_write(record, length);
}

void copy_directory_record() {
    const ArchiveReader& reader = archive_reader();
    spill_write(reader.directory_raw, reader.directory_length);
}

uint16_t encode_entry_record(const EntryRecord& e, uint8_t* out) {
    size_t name_length = std::strlen(e.name);
    // Computed from the name; e.length is ignored, so a renamed entry gets the right length.
    uint16_t length = static_cast<uint16_t>(MIN_ENTRY_RECORD + name_length);
    common::store_le16(out, TAG_ENTRY);
    common::store_le16(out + 2, length);
    out[4] = e.reserved;
    common::store_le16(out + 5, e.time);
    common::store_le16(out + 7, e.date);
    common::store_le16(out + 9, e.attributes);
    out[11] = e.type;
    common::store_le32(out + 12, e.size);
    common::store_le32(out + 16, e.packed_size);
    common::store_le32(out + 20, e.crc);
    std::memcpy(out + ENTRY_NAME_OFFSET, e.name, name_length + 1);
    return length;
}

// The packed size must come out as 0, since next_record refuses a subdirectory entry that claims
// data.
void write_subdirectory_entry(const EntryNode& node) {
    EntryRecord e;
    e.time = node.time;
    e.date = node.date;
    e.attributes = ATTR_SUBDIRECTORY;
    std::strcpy(e.name, node.name);
    uint8_t record[MAX_ENTRY_RECORD];
    spill_write(record, encode_entry_record(e, record));
}

// Call it with the position still on the entry's first data byte. The record goes out as it was
// read, not encoded anew.
void copy_entry(uint32_t data_bytes) {
    ArchiveReader& reader = archive_reader();
    spill_write(reader.entry_raw, reader.entry.length);
    while (data_bytes > 0) {
        // With a buffer of 32,768, 70,000 bytes go as 32,768, 32,768 and 4,464.
        uint32_t n = data_bytes < reader.copy_buffer_size ? data_bytes : reader.copy_buffer_size;
        read_archive_exact(reader.copy_buffer, n);
        spill_write(reader.copy_buffer, n);
        data_bytes -= n;
    }
}

// Has to be written last, because check_records stops at this tag.
void write_end_record() {
    uint8_t record[END_RECORD_SIZE];
    common::store_le16(record, TAG_END);
    common::store_le16(record + 2, END_RECORD_SIZE);
    spill_write(record, END_RECORD_SIZE);
}

}  // namespace morva
