// Reading the directory of a ZIP archive. The end record is searched backwards in
// overlapping windows; every central header is then found by a signature scan, so
// bytes inserted before the directory do not stop the reading. Entries are spread
// over the table in the order 32,749 mod n, which the sort of the listing expects.
#include "unkavro/zip_directory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/endian.h"
#include "unkavro/archive_file.h"
#include "unkavro/channel.h"
#include "unkavro/member_names.h"
#include "unkavro/messages.h"
#include "unkavro/options.h"
#include "unkavro/run_state.h"

namespace unkavro {

namespace {

constexpr uint32_t WINDOW = 1024;
// A record that begins one byte before a window is cut there, but its last byte lies within the
// window's first 22, so the next earlier window holds it whole.
constexpr uint32_t WINDOW_STEP = WINDOW - END_RECORD_SIZE;  // windows overlap by 22 bytes
// A prime above MAX_ENTRIES, so it shares no factor with a nonzero n and n steps reach each slot
// exactly once. With n = 5 the step is 4 and the slots fill in the order 4, 3, 2, 1, 0.
constexpr uint32_t SLOT_STEP = 32749;

const uint8_t SENTINEL_NAME[3] = {0xFF, '.', 0xFF};

void warn_not_zip(RunState& run, const char* path) {
    report_warning(run, "");
    write_name(path);
    write_text(text::NOT_ZIP_1);
    write_text(text::NOT_ZIP_2);
    write_line_end();
}

// Finds the end record; returns its position in `at`.
bool locate_end_record(RunState& run, uint32_t file_size, uint8_t record[END_RECORD_SIZE], uint32_t& at) {
    static uint8_t buffer[WINDOW];
    uint32_t window = file_size < WINDOW ? file_size : WINDOW;
    if (window < END_RECORD_SIZE) return false;
    uint32_t position = file_size - window;
    for (;;) {
        run.archive.seek(position);
        const uint32_t got = run.archive.read(buffer, window);
        // Only positions whose 22-byte record lies inside the buffer count; the last wins.
        int64_t found = -1;
        for (uint32_t i = 0; got >= END_RECORD_SIZE && i <= got - END_RECORD_SIZE; ++i) {
            if (std::memcmp(buffer + i, END_SIGNATURE, 4) == 0) found = i;
        }
        if (found >= 0) {
            std::memcpy(record, buffer + found, END_RECORD_SIZE);
            at = position + static_cast<uint32_t>(found);
            run.archive.seek(at + END_RECORD_SIZE);
            return true;
        }
        if (position == 0) return false;
        if (position < WINDOW_STEP) {
            window -= WINDOW_STEP - position;
            position = 0;
        } else {
            position -= WINDOW_STEP;
        }
    }
}

// Writes the stretches between dropped bytes. For A, B, 0x13, C, D the run of 2 goes out at index
// 2, and the final call writes the 2 bytes from 5 - 2 = 3.
void show_comment(const uint8_t* comment, uint32_t length, bool keep_escape) {
    write_text(text::COMMENT_LEAD);
    uint32_t run = 0;  // bytes waiting to be written in one piece
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t c = comment[i];
        const bool dropped = c == 0x13 || (c == 0x1B && !keep_escape);
        if (dropped) {
            write_bytes(comment + i - run, run);
            run = 0;
        } else {
            ++run;
        }
    }
    write_bytes(comment + length - run, run);
}

enum class ReadResult { ok, not_zip, no_memory };

bool signature_at(RunState& run, uint32_t position, const uint8_t signature[4]) {
    uint8_t bytes[4];
    run.archive.seek(position);
    return run.archive.read(bytes, 4) == 4 && std::memcmp(bytes, signature, 4) == 0;
}

// The shift between where the directory ends (at the end record) and where the
// end record says it ends, when the central directory does start that much
// later than recorded; 0 otherwise.
uint32_t directory_shift(RunState& run, uint32_t end_at) {
    const uint32_t recorded = common::load_le32(run.directory.end_record + 16);
    const uint64_t recorded_end = static_cast<uint64_t>(recorded) + common::load_le32(run.directory.end_record + 12);
    if (end_at <= recorded_end) return 0;
    const uint32_t shift = static_cast<uint32_t>(end_at - recorded_end);
    return signature_at(run, recorded + shift, CENTRAL_SIGNATURE) ? shift : 0;
}

// When the first member's local header moved with the directory, the archive
// has bytes in front that its offsets do not count, and every local header
// offset moves too. When only the directory moved (bytes inserted before it),
// the members stay where they are.
void find_member_shift(RunState& run, uint32_t shift) {
    run.directory.shift = 0;
    const EntryTable& table = run.directory.table;
    if (shift == 0 || table.count == 0) return;
    uint32_t first = 0xFFFFFFFF;
    for (uint32_t i = 0; i < table.count; ++i) first = std::min(first, table.slots[i]->local_header_offset);
    if (static_cast<uint64_t>(first) + shift <= 0xFFFFFFFF && signature_at(run, first + shift, LOCAL_SIGNATURE)) {
        run.directory.shift = shift;
    }
}

ReadResult read_central_directory(RunState& run, uint32_t end_at) {
    const uint32_t n = common::load_le16(run.directory.end_record + 10);
    if (n > MAX_ENTRIES) return ReadResult::no_memory;
    run.directory.table.slots = static_cast<ZipEntry**>(std::calloc(n + 1, sizeof(ZipEntry*)));
    if (run.directory.table.slots == nullptr) return ReadResult::no_memory;
    run.directory.table.count = n;
    run.directory.table.slots[n] = const_cast<ZipEntry*>(&SENTINEL);
    if (n == 0) return ReadResult::ok;

    // Where the directory was recorded, or that much later in an archive with
    // bytes in front; the signature scan goes on from there.
    const uint32_t shift = directory_shift(run, end_at);
    const uint32_t start = common::load_le32(run.directory.end_record + 16) + shift;
    run.archive.seek(start);
    uint32_t slot = 0;
    for (uint32_t k = 0; k < n; ++k) {
        slot = (slot + SLOT_STEP) % n;
        uint8_t fixed[CENTRAL_FIXED_SIZE];
        if (!run.archive.scan_signature(CENTRAL_SIGNATURE)) return ReadResult::not_zip;
        if (k == 0) run.directory.central_start = run.archive.position() - 4;
        if (run.archive.read(fixed, CENTRAL_FIXED_SIZE) != CENTRAL_FIXED_SIZE) return ReadResult::not_zip;
        const uint32_t variable = static_cast<uint32_t>(common::load_le16(fixed + 24)) + common::load_le16(fixed + 26) + common::load_le16(fixed + 28);
        if (variable >= MAX_VARIABLE_PART) return ReadResult::not_zip;
        void* block = std::malloc(sizeof(ZipEntry) + variable);
        if (block == nullptr) return ReadResult::no_memory;
        ZipEntry* e = static_cast<ZipEntry*>(block);
        uint8_t* bytes = static_cast<uint8_t*>(block) + sizeof(ZipEntry);
        e->version_made_by = common::load_le16(fixed + 0);
        e->version_needed = common::load_le16(fixed + 2);
        e->flags = common::load_le16(fixed + 4);
        e->method = common::load_le16(fixed + 6);
        e->time = common::load_le16(fixed + 8);
        e->date = common::load_le16(fixed + 10);
        e->crc32 = common::load_le32(fixed + 12);
        e->compressed_size = common::load_le32(fixed + 16);
        e->uncompressed_size = common::load_le32(fixed + 20);
        e->name_length = common::load_le16(fixed + 24);
        e->extra_length = common::load_le16(fixed + 26);
        e->comment_length = common::load_le16(fixed + 28);
        e->disk_start = common::load_le16(fixed + 30);
        e->internal_attributes = common::load_le16(fixed + 32);
        e->external_attributes = common::load_le32(fixed + 34);
        e->local_header_offset = common::load_le32(fixed + 38);
        e->variable = bytes;
        e->name_lossy = false;
        // A slot is only ever filled once; the table owns the entry from here on.
        run.directory.table.slots[slot] = e;
        if (run.archive.read(bytes, variable) != variable) return ReadResult::not_zip;
        if (name_is_utf8(e->version_made_by, e->flags)) {
            const ConvertedName converted = convert_utf8_name(bytes, e->name_length);
            e->name_length = converted.length;
            e->name_lossy = converted.lossy;
        }
    }
    find_member_shift(run, shift);
    return ReadResult::ok;
}

}  // namespace

// The savings key is the top value too: 1 * 256 / 0xFFFFFFFF is 0, which gives 256.
const ZipEntry SENTINEL = {
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 1, 0xFFFFFFFF,
    3, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, SENTINEL_NAME, false,
};

bool open_zip_archive(const RunSettings& settings, RunState& run, const char* path, uint32_t file_size) {
    std::strncpy(run.directory.path, path, sizeof run.directory.path - 1);
    if (!run.archive.open(path)) {
        report_warning(run, text::CANT_OPEN);
        write_name(path);
        write_line_end();
        return false;
    }
    // A "--json" run names each archive in its document instead.
    if (run.json != nullptr) {
        run.json->add_archive(path, "zip");
    } else {
        write_line_end();
        write_text(text::SEARCHING);
        write_name(path);
    }

    uint8_t record[END_RECORD_SIZE];
    uint32_t end_at = 0;
    if (!locate_end_record(run, file_size, record, end_at)) {
        write_line_end();
        warn_not_zip(run, path);
        free_directory(run);
        return false;
    }
    const uint32_t comment_length = common::load_le16(record + 20);
    run.directory.end_record = static_cast<uint8_t*>(std::malloc(END_RECORD_SIZE + comment_length));
    if (run.directory.end_record == nullptr) fatal_error(text::OUT_OF_MEMORY, "", EXIT_NO_MEMORY_FOR_DIRECTORY);
    std::memcpy(run.directory.end_record, record, END_RECORD_SIZE);
    if (comment_length != 0) {
        // The archive position stands right after the record.
        const uint32_t got = run.archive.read(run.directory.end_record + END_RECORD_SIZE, comment_length);
        const uint8_t* comment = run.directory.end_record + END_RECORD_SIZE;
        if (run.json != nullptr) {
            run.json->archives.back().comment.emplace(reinterpret_cast<const char*>(comment), got);
        } else {
            show_comment(comment, got, settings.options.comment_raw);
        }
    }
    if (run.json == nullptr) write_line_end();

    switch (read_central_directory(run, end_at)) {
        case ReadResult::ok: return true;
        case ReadResult::not_zip: warn_not_zip(run, path); break;
        case ReadResult::no_memory:
            report_warning(run, text::OUT_OF_MEMORY);
            write_line_end();
            break;
    }
    free_directory(run);
    return false;
}

void free_directory(RunState& run) {
    if (run.directory.table.slots != nullptr) {
        for (uint32_t i = 0; i < run.directory.table.count; ++i) std::free(run.directory.table.slots[i]);
        std::free(run.directory.table.slots);
    }
    run.directory.table = EntryTable{};
    run.directory.shift = 0;
    run.directory.central_start = 0;
    std::free(run.directory.end_record);
    run.directory.end_record = nullptr;
    run.archive.close();
}

}  // namespace unkavro
