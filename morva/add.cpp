// Create and add: the files collected in the tree are compressed (or stored) into
// a new archive, merged with the records of the old one in the order the format
// keeps: subdirectory entries in name order, old files, then new files.
#include "morva/add.h"

#include <cstdio>
#include <cstring>

#include "common/console.h"
#include "common/crc32.h"
#include "dos/files.h"
#include "dos/search.h"
#include "morva/container.h"
#include "morva/engine/engine.h"
#include "morva/engine_setup.h"
#include "morva/errors.h"
#include "morva/messages.h"
#include "morva/run_state.h"
#include "morva/memory_blocks.h"
#include "morva/settings.h"
#include "morva/spill.h"
#include "morva/tree.h"

namespace morva {
namespace {

// Both commands open the temporary archive, collect the files and set up the compressor, then
// write records through the spill functions and end with the end record, a flush and the commit. A
// new archive takes its directories from the tree alone; an update first merges the tree into the
// old records and then writes the directories that are left. Each new file passes through
// add_file, which uses the single AddState of the run for its handle, CRC and read-ahead, so files
// are added strictly one after another.
inline constexpr uint32_t READ_AHEAD_SIZE = SOURCE_READ_AHEAD;
inline constexpr uint32_t STORE_CHUNK = 33024;

AddState& adding() { return run_state().add; }

// The CRC routine is given a 16-bit count, so longer runs are cut up: a full store chunk of 33024
// bytes goes through as 32768 and then 256.
void update_crc(const uint8_t* bytes, uint32_t count) {
    AddState& file = adding();
    while (count > 0) {
        uint16_t n = static_cast<uint16_t>(count < 0x8000 ? count : 0x8000);
        file.crc = common::crc32_update(file.crc, bytes, n);
        bytes += n;
        count -= n;
    }
}

// The CRC is taken as bytes leave the file, before any compression, so each read through here
// counts towards it, read-ahead included. Returns 0 at the end of the file.
uint32_t read_from_source(uint8_t* buffer, uint32_t count) {
    dos::Result<uint32_t> got = dos::read_file(adding().source, buffer, count);
    if (!got.ok()) fatal(ERR_READ);
    update_crc(buffer, got.value);
    return got.value;
}

// Serves small requests from the read-ahead block and passes large ones straight to the file. The
// direct path does not look at bytes still held, so a large request must come when the block is
// empty. A result may be short before the end of the file: with 100 bytes held, a request for 300
// returns 100, and the caller has to ask again.
uint16_t read_source(uint8_t* buffer, uint16_t count) {
    AddState& file = adding();
    if (count >= READ_AHEAD_SIZE) return static_cast<uint16_t>(read_from_source(buffer, count));
    if (file.read_ahead_pos == file.read_ahead_fill) {
        // At the end of the file the fill becomes 0, so nothing is copied and the caller gets 0.
        file.read_ahead_fill = read_from_source(file.read_ahead, READ_AHEAD_SIZE);
        file.read_ahead_pos = 0;
    }
    uint32_t held = file.read_ahead_fill - file.read_ahead_pos;
    uint32_t n = count < held ? count : held;
    std::memcpy(buffer, file.read_ahead + file.read_ahead_pos, n);
    file.read_ahead_pos += n;
    return static_cast<uint16_t>(n);
}

uint16_t report_progress(uint32_t bytes_read, uint32_t bytes_written) {
    // The sizes are printed while the argument is evaluated; the backspaces then move back over
    // them, so the next report overwrites this one.
    common::console_repeat('\b', format_sizes(bytes_read, bytes_written));
    reach_run_point(RunPoint::ADDING);
    return 0;
}

// The top bit is spread over the high byte: 0x20 gives 0x0020, but 0x80 gives 0xFF80.
uint16_t sign_widened(uint8_t attributes) {
    return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(attributes)));
}

// Copies up to `size` bytes of the source into the archive; the count copied.
uint32_t store_source(uint32_t size) {
    // Borrows the compressor's window as its buffer, so it may run only when no compression on
    // that window is under way.
    uint8_t* chunk = compressor_window_area();
    uint32_t copied = 0;
    while (copied < size) {
        uint32_t want = size - copied < STORE_CHUNK ? size - copied : STORE_CHUNK;
        uint32_t got = read_from_source(chunk, want);
        if (got == 0) break;  // the file shrank since it was found
        spill_write(chunk, got);
        copied += got;
    }
    return copied;
}

// The record stands before its data, but its type, sizes and CRC are known only afterwards. So
// room for it is reserved first, the data is written, and the finished record is patched in.
void add_file(const RunSettings& settings, const EntryNode& node) {
    AddState& file = adding();
    common::console_format(text::ADDING, node.name);
    EntryRecord entry;
    std::strcpy(entry.name, node.name);
    uint16_t length = static_cast<uint16_t>(MIN_ENTRY_RECORD + std::strlen(node.name));

    char path[MAX_FILE_SPEC_LENGTH + 16];
    std::strcpy(path, node.source_directory);
    std::strcat(path, node.name);
    dos::Result<dos::Handle> opened = dos::open_file(path, dos::ACCESS_READ | dos::SHARE_DENY_WRITE);
    if (!opened.ok()) fatal(ERR_OPEN, path);
    file.source = opened.value;
    // Drops what the previous file may have left in the block, which would otherwise be read as
    // the start of this one.
    file.read_ahead_fill = file.read_ahead_pos = 0;

    spill_reserve(length);
    bool store = settings.method == 0;
    if (!store) {
        file.crc = 0xFFFFFFFF;
        EngineResult ahead_result;
        const EngineResult* result = &ahead_result;
        // A result prepared by the worker threads is taken if there is one, along with its CRC;
        // otherwise the file is compressed here. Either way result points at the sizes.
        if (!file.ahead || !take_compressed(*file.ahead, node, &report_progress, ahead_result, file.crc)) {
            CompressParams params{settings.method, settings.compression_index, &spill_window(),
                                  &read_source, &report_progress};
            result = compress_stream(&params);
        }
        entry.type = TYPE_COMPRESSED;
        entry.size = result->bytes_in;
        entry.packed_size = result->bytes_out;
        // Data that grew is taken back out and the file is stored instead. Equal size stays
        // compressed: 500 bytes packed to 500 are kept, packed to 501 they are retracted. The
        // source is rewound because compression may have read it to its end.
        if (entry.packed_size > entry.size) {
            spill_retract(entry.packed_size);
            if (!dos::seek_file(file.source, 0, dos::SEEK_FROM_START).ok()) fatal(ERR_SEEK);
            store = true;
        }
    }
    if (store) {
        // Starts over, since storing reads the file again from the beginning and the CRC of the
        // compression attempt must not carry on into it.
        file.crc = 0xFFFFFFFF;
        entry.type = TYPE_STORED;
        // The count really copied is recorded, not the size found earlier, so the record matches
        // the data that follows it.
        entry.size = entry.packed_size = store_source(node.size);
    }
    entry.time = node.time;
    entry.date = node.date;
    entry.attributes = sign_widened(node.attributes);
    // CRC-32 starts from all ones and is complemented at the end.
    entry.crc = ~file.crc;
    if (dos::close_file(file.source) != dos::ERROR_NONE) fatal(ERR_CLOSE);

    uint8_t record[MAX_ENTRY_RECORD];
    encode_entry_record(entry, record);
    // The record lies behind the data just written, so the distance back covers both: for a
    // 30-byte record and 1000 packed bytes it is 1030.
    spill_patch(length + entry.packed_size, record, length);
    format_sizes(entry.size, entry.packed_size);
    common::console_text(text::OK);
}

// The new files of the directory at the file iterator. The archive never adds
// itself, nor the temporary archive it is writing (one left by an earlier run
// would be found by "*.*" and read while it grows).
uint16_t write_new_files(const RunSettings& settings) {
    uint16_t count = 0;
    while (EntryNode* file = next_file()) {
        if (std::strcmp(file->name, settings.archive_name_part) == 0) continue;
        if (std::strcmp(file->name, TEMP_ARCHIVE_NAME) == 0) continue;
        add_file(settings, *file);
        ++count;
    }
    return count;
}

uint16_t write_directory_contents(const RunSettings& settings) {
    while (EntryNode* child = next_child_entry()) write_subdirectory_entry(*child);
    return write_new_files(settings);
}

void prepare_writing(const RunSettings& settings) {
    AddState& file = adding();
    // The files are collected before the compressor and buffers are set up, so a run that finds
    // none ends early; compressing ahead also needs the finished tree.
    collect_files(settings);
    if (no_file_found()) fatal(ERR_FILE_NOT_FOUND);
    setup_compressor();
    // The size is given in units of 16 bytes. The block is kept in the run state and not allocated
    // twice.
    if (!file.read_ahead) file.read_ahead = alloc_block_or_fail(READ_AHEAD_SIZE / 16);
    spill_take_blocks();
    file.ahead = start_compress_ahead(settings);
}

void print_summary(uint16_t directories_created, uint16_t files_added) {
    common::console_text("\n ");
    if (directories_created > 0) common::console_format(text::DIRECTORIES_CREATED, directories_created);
    common::console_format(text::FILES_ADDED, files_added);
}

// Walks the old archive and writes it anew with the tree's files merged in.
uint16_t merge_old_records(const RunSettings& settings) {
    ArchiveReader& reader = archive_reader();
    uint16_t files = 0;
    // target is the tree's node for the old directory being walked, or null if nothing new goes
    // there; cursor is its next subdirectory entry not yet written.
    DirNode* target = nullptr;
    EntryNode* cursor = nullptr;
    // Called when the records of a directory end: writes the remaining subdirectory entries, then
    // the new files, which belong after the old ones. Does nothing before the first directory.
    auto flush_target = [&]() {
        if (!target) return;
        for (; cursor; cursor = next_child_entry()) write_subdirectory_entry(*cursor);
        files = static_cast<uint16_t>(files + write_new_files(settings));
    };
    for (;;) {
        uint16_t tag = next_record();
        if (tag == TAG_DIRECTORY || tag == TAG_END) {
            flush_target();
            if (tag == TAG_END) return files;
            target = find_directory(reader.directory_path);
            // A directory record seen twice keeps only its first merge.
            if (target && (target->entry->flags & 1)) target = nullptr;
            cursor = nullptr;
            if (target) {
                start_directory(target);
                // Keeps this directory out of next_unwritten_directory later, which would write it
                // a second time.
                mark_written(target);
                cursor = next_child_entry();
            }
            copy_directory_record();
            continue;
        }
        const EntryRecord& entry = reader.entry;
        if (entry.is_directory()) {
            // One directory cannot hold a file and a subdirectory of the same name, so the run
            // stops.
            if (target && find_file(target, entry.name)) {
                char path[DIR_PATH_SIZE + 16];
                std::strcpy(path, reader.directory_path);
                std::strcat(path, "\\");
                std::strcat(path, entry.name);
                fatal(ERR_NAME_CLASH, path);
            }
            // A merge of two name-ordered lists. With old entries B and D and tree entries A, B
            // and C, A is written before B, the old B is copied and the tree's B passed over, and
            // C is written before D.
            while (cursor && std::strcmp(entry.name, cursor->name) > 0) {
                write_subdirectory_entry(*cursor);
                cursor = next_child_entry();
            }
            if (cursor && std::strcmp(entry.name, cursor->name) == 0) cursor = next_child_entry();
            copy_entry(0);
            continue;
        }
        // The first file record ends the subdirectory entries, so the rest of the tree's go out
        // now; for later files cursor is already null.
        for (; cursor; cursor = next_child_entry()) write_subdirectory_entry(*cursor);
        if (target) {
            if (DirNode* clash = find_child_directory(target, entry.name)) fatal(ERR_NAME_CLASH, clash->path);
            if (find_file(target, entry.name)) {
                skip_entry_data();  // replaced by the new file of that name
                continue;
            }
        }
        copy_entry(entry.packed_size);
    }
}

}  // namespace

unsigned format_sizes(uint32_t a, uint32_t b) {
    // The largest value, 4294967295, prints as 4194303k, so two of them with the joint and the
    // terminator take 20 characters.
    char text[32];
    auto one = [](char* out, uint32_t v) {
        // 999999 prints in full, while 1000000 becomes 976 and prints as "  976k", also six
        // characters wide.
        if (v <= 999999) return std::snprintf(out, 12, "%6lu", static_cast<unsigned long>(v));
        return std::snprintf(out, 12, "%5luk", static_cast<unsigned long>(v / 1024));
    };
    int n = one(text, a);
    std::strcpy(text + n, " =>");
    n += 3;
    n += one(text + n, b);
    common::console_text(text);
    return static_cast<unsigned>(n);
}

namespace {

// A new archive, made in place of any file of that name. The temporary archive is
// already open.
void write_new_archive(const RunSettings& settings, const char* archive_path) {
    prepare_writing(settings);
    const bool held = hold_archive_to_replace(archive_path, dos::SHARE_DENY_ALL);
    common::console_format(text::CREATING_ARCHIVE, archive_path);
    write_new_header();
    uint16_t directories = 0;
    uint16_t files = 0;
    while (DirNode* dir = next_unwritten_directory()) {
        write_directory_record(dir->path);
        ++directories;
        files = static_cast<uint16_t>(files + write_directory_contents(settings));
    }
    write_end_record();
    spill_flush();
    spill_commit();
    if (held) close_archive();
    // The first directory is not counted as created: three directory records are reported as two.
    print_summary(directories > 1 ? static_cast<uint16_t>(directories - 1) : 0, files);
}

}  // namespace

// The temporary archive is opened before anything else: that checks the archive's
// directory before any work, and holding it keeps another run away from the
// archive until the new one is in its place (see spill_open).
void create_archive(const RunSettings& settings, const char* archive_path) {
    spill_open(archive_path);
    write_new_archive(settings, archive_path);
}

void add_to_archive(const RunSettings& settings, const char* archive_path) {
    spill_open(archive_path);
    dos::FindData found;
    // With no archive of that name, adding becomes creating, using the temporary archive already
    // opened.
    if (dos::find_first(archive_path, 0, found) != dos::ERROR_NONE) {
        write_new_archive(settings, archive_path);
        return;
    }
    dos::find_close(found);
    prepare_writing(settings);
    if (!hold_archive_to_replace(archive_path, dos::SHARE_DENY_WRITE)) fatal(ERR_ARCHIVE_NOT_FOUND);
    // Copying old data and compressing new files share this memory, which works because the merge
    // does one at a time.
    set_copy_buffer(compressor_window_area(), 0x8000);
    common::console_format(text::UPDATING_ARCHIVE, archive_path);
    read_header();
    // The old records are checked before anything is written from them.
    check_records();
    rewrite_header();
    uint16_t files = merge_old_records(settings);
    uint16_t created = 0;
    // What the merge did not mark as written are directories the old archive lacks.
    while (DirNode* dir = next_unwritten_directory()) {
        write_directory_record(dir->path);
        ++created;
        files = static_cast<uint16_t>(files + write_directory_contents(settings));
    }
    write_end_record();
    spill_flush();
    // The old archive stays held until the new one has taken its place.
    spill_commit();
    // Closed only after the commit, so that the old archive is held while it is being replaced.
    close_archive();
    print_summary(created, files);
}

}  // namespace morva
