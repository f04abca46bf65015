// Test and extract: every selected file entry is expanded (or copied, when
// stored) and its CRC-32 compared; extraction writes it into dest_path.
//
// Entry names come from the archive and are not trusted: only a plain DOS name is
// written to disk, only into dest_path (see is_safe_entry_name), and never over
// the archive being read.
#include "morva/extract.h"

#include <cstring>

#include "common/console.h"
#include "common/crc32.h"
#include "common/output_file.h"
#include "dos/files.h"
#include "morva/container.h"
#include "morva/engine/engine.h"
#include "morva/engine_setup.h"
#include "morva/errors.h"
#include "morva/messages.h"
#include "morva/run_state.h"
#include "morva/listing.h"
#include "morva/selection.h"
#include "morva/settings.h"

namespace morva {
namespace {

inline constexpr uint32_t INPUT_SIZE = 0x8000;
// Refills after the entry's data are used up supply nothing; a well-formed stream
// needs at most two of them. More mean the stream runs past its data: stop it.
inline constexpr int MAX_EMPTY_REFILLS = 8;
// Attribute bits a file may be given (no volume label, no directory).
inline constexpr uint8_t FILE_ATTRIBUTE_MASK = 0x27;

ExtractState& extraction() { return run_state().extract; }

// Where an entry's output goes once its CRC is taken: the file or the screen.
void deliver_output(const uint8_t* bytes, uint16_t count) {
    ExtractState& job = extraction();
    if (job.mode == MODE_FILES) {
        const dos::Error written = job.output.write(bytes, count);
        if (written == dos::ERROR_DISK_FULL) fatal(ERR_DISK_FULL);
        if (written != dos::ERROR_NONE) fatal(ERR_WRITE);
        reach_run_point(RunPoint::EXTRACTING);
    } else if (job.mode == MODE_SCREEN && count > 0) {
        // Text up to the first zero byte of all but the last byte, then the last.
        const void* zero = std::memchr(bytes, 0, count - 1u);
        size_t text = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : count - 1u;
        common::console_text_bytes(bytes, text);
        common::console_text_bytes(bytes + count - 1, 1);
    }
}

uint16_t write_output(const uint8_t* bytes, uint16_t count) {
    ExtractState& job = extraction();
    job.crc = common::crc32_update(job.crc, bytes, count);
    deliver_output(bytes, count);
    return 0;
}

uint16_t refill() {
    ExtractState& job = extraction();
    uint32_t n = job.remaining < INPUT_SIZE ? job.remaining : INPUT_SIZE;
    if (n == 0) return ++job.empty_refills > MAX_EMPTY_REFILLS ? CALLBACK_ABORT : 0;
    job.remaining -= n;
    uint8_t* buffer = decoder_input_buffer();
    // A cut archive gives fewer bytes: the stream then fails its CRC, and the walk
    // to the next record finds the damage.
    uint32_t got = read_archive_some(buffer, n);
    if (got < n) job.data_cut = true;
    if (got == 0) {
        job.remaining = 0;
        return ++job.empty_refills > MAX_EMPTY_REFILLS ? CALLBACK_ABORT : 0;
    }
    job.input.read_ptr = buffer;
    job.input.end_ptr = buffer + got;
    return 0;
}

void copy_stored(const EntryRecord& e) {
    // Never more than the entry's own data, whatever its size field says.
    uint32_t remaining = e.size < e.packed_size ? e.size : e.packed_size;
    uint8_t* chunk = decoder_window_area();
    while (remaining > 0) {
        uint16_t n = static_cast<uint16_t>(remaining < 0x8000 ? remaining : 0x8000);
        uint16_t got = static_cast<uint16_t>(read_archive_some(chunk, n));
        if (got > 0) write_output(chunk, got);
        if (got < n) {
            extraction().data_cut = true;  // the archive is cut inside the entry's data
            break;
        }
        remaining -= n;
    }
}

void expand_entry(const EntryRecord& e) {
    ExtractState& job = extraction();
    if (e.packed_size == 0) return;
    job.remaining = e.packed_size;
    job.empty_refills = 0;
    job.input = {decoder_input_buffer(), decoder_input_buffer(), &refill};
    ExpandParams params{0, &job.input, &write_output, nullptr};
    expand_stream(&params);
}

// 0 good, 1 skipped at the user's wish, 2 error.
int extract_entry(const RunSettings& settings) {
    ArchiveReader& reader = archive_reader();
    ExtractState& job = extraction();
    const EntryRecord& e = reader.entry;
    uint32_t data_start = reader.position;
    const uint16_t mode = settings.extract_mode;
    char target[DEST_PATH_SIZE + sizeof e.name];
    if (e.type != TYPE_STORED && e.type != TYPE_COMPRESSED) {
        common::console_format(text::UNKNOWN_TYPE, common::printable_name(e.name).c_str());
        skip_entry_data();
        return 2;
    }
    if (mode == MODE_FILES) {
        if (!is_safe_entry_name(e.name)) {
            common::console_format(text::NOT_A_DOS_NAME, common::printable_name(e.name).c_str());
            skip_entry_data();
            return 2;
        }
        std::strcpy(target, settings.dest_path);
        std::strcat(target, e.name);
        char target_host_path[sizeof job.archive_host_path];
        if (job.archive_host_path[0] != '\0' &&
            dos::host_path(target, target_host_path, sizeof target_host_path) &&
            std::strcmp(target_host_path, job.archive_host_path) == 0) {
            common::console_format(text::ARCHIVE_ITSELF, e.name);
            skip_entry_data();
            return 2;
        }
        dos::Result<dos::Handle> existing = dos::open_file(target, dos::ACCESS_READ);
        if (existing.ok()) {
            dos::close_file(existing.value);
            common::console_format(text::CONFIRM_OVERWRITE, settings.dest_path, e.name);
            if (!ask_yes_no()) {
                skip_entry_data();
                return 1;
            }
        }
        common::OutputFileOptions options;
        options.attributes = static_cast<uint8_t>(e.attributes & FILE_ATTRIBUTE_MASK);
        if (job.output.open(target, options) != dos::ERROR_NONE) fatal(ERR_CREATE, target);
    }
    if (mode == MODE_TEST) common::console_format(text::TESTING, common::printable_name(e.name).c_str());
    if (mode == MODE_FILES) common::console_format(text::EXTRACTING, e.name);
    if (mode == MODE_SCREEN) common::console_format(text::EXTRACTING_TO_SCREEN, common::printable_name(e.name).c_str());

    job.crc = 0xFFFFFFFF;
    job.data_cut = false;
    if (job.ahead && take_expanded(*job.ahead, e, data_start, mode == MODE_TEST ? nullptr : &deliver_output, job.crc)) {
        // Expanded and checked by a worker; its output went out above.
    } else if (e.type == TYPE_STORED) {
        copy_stored(e);
    } else {
        expand_entry(e);
    }
    seek_archive(data_start);
    skip_entry_data();

    if (mode == MODE_FILES && job.data_cut) {
        // Never a cut file in the target's place: a file there stays as it was.
        job.output.discard();
    } else if (mode == MODE_FILES) {
        dos::set_file_time(job.output.handle(), dos::FileTime{e.time, e.date});
        if (job.output.close() != dos::ERROR_NONE) fatal(ERR_CLOSE);
        if (job.output.commit() != dos::ERROR_NONE) fatal(ERR_RENAME);
        dos::set_attributes(target, static_cast<uint8_t>(e.attributes & FILE_ATTRIBUTE_MASK));
    }
    if (~job.crc != e.crc) {
        common::console_text(text::CRC_FAILED);
        return 2;
    }
    if (mode != MODE_SCREEN) common::console_text(text::OK);
    return 0;
}

}  // namespace

void extract_archive(const RunSettings& settings, const char* archive_path) {
    ArchiveReader& reader = archive_reader();
    ExtractState& job = extraction();
    job.mode = settings.extract_mode;
    setup_decoder();
    open_archive(archive_path, dos::ACCESS_READ | dos::SHARE_DENY_WRITE);
    if (!dos::host_path(archive_path, job.archive_host_path, sizeof job.archive_host_path))
        job.archive_host_path[0] = '\0';
    common::console_format(settings.extract_mode == MODE_TEST ? text::TESTING_ARCHIVE : text::EXTRACTING_ARCHIVE,
               archive_path);
    read_header();
    print_archive_date();
    job.ahead = start_expand_ahead(settings, reader.position);
    uint16_t processed = 0;
    uint16_t errors = 0;
    bool new_directory = true;
    for (;;) {
        uint16_t tag = next_record();
        if (tag == TAG_END) break;
        if (tag == TAG_DIRECTORY) {
            new_directory = true;
            continue;
        }
        const EntryRecord& e = reader.entry;
        if (e.is_directory()) continue;
        if (!is_selected(settings, reader.directory_path, e.name)) {
            skip_entry_data();
            continue;
        }
        if (new_directory) {
            common::console_format(text::DIRECTORY_HEADING, common::printable_name(reader.directory_path).c_str());
            new_directory = false;
        }
        ++processed;
        if (extract_entry(settings) == 2) {
            ++errors;
            note_failed_entry();
        }
    }
    job.ahead.reset();
    close_archive();
    if (processed == 0) {
        warn(ERR_FILE_NOT_FOUND);
        return;
    }
    common::console_format(text::FILES_PROCESSED, processed);
    if (errors != 0) {
        common::console_format(text::ERRORS_FOUND, errors);
    } else {
        common::console_text(text::ALL_OK);
    }
}

}  // namespace morva
