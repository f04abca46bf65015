// Spill blocks, the temporary archive and its atomic replacement of the archive.
//
// At every moment the new archive is: the bytes already in the temporary archive,
// then blocks 0 to current - 1 (each full), then the current block up to the write
// pointer. Reserve, patch and retract keep that picture true across block and
// file boundaries.
#include "morva/spill.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/output_file.h"
#include "dos/files.h"
#include "dos/system.h"
#include "morva/command_line.h"
#include "morva/errors.h"
#include "morva/memory_blocks.h"
#include "morva/run_state.h"
#include "morva/settings.h"

namespace morva {

namespace {

SpillState& spill() { return run_state().spill; }

uint32_t offset_in_block() {
    SpillState& s = spill();
    return static_cast<uint32_t>(s.window.write_ptr - s.blocks[s.current]);
}

void set_window(uint32_t offset) {
    SpillState& s = spill();
    s.window.write_ptr = s.blocks[s.current] + offset;
    s.window.end_ptr = s.blocks[s.current] + SPILL_BLOCK_SIZE;
}

void write_to_temp(const uint8_t* bytes, uint32_t count) {
    if (count == 0) return;
    const dos::Error written = spill().temp.write(bytes, count);
    if (written == dos::ERROR_DISK_FULL) fatal(ERR_DISK_FULL);
    if (written != dos::ERROR_NONE) fatal(ERR_WRITE);
}

// Moves the file position by a signed amount that may exceed the 31 bits of one seek.
void seek_temp(int64_t offset) {
    while (offset != 0) {
        int64_t step = offset;
        if (step > INT32_MAX) step = INT32_MAX;
        if (step < -INT32_MAX) step = -INT32_MAX;
        if (!dos::seek_file(spill().temp.handle(), static_cast<int32_t>(step), dos::SEEK_FROM_CURRENT).ok())
            fatal(ERR_SEEK);
        offset -= step;
    }
}

int block_limit() {
    const char* setting = dos::get_environment("MORVA_SPILL_BLOCKS");
    if (!setting) return MAX_SPILL_BLOCKS;
    // A test setting: 1 to 15 blocks; anything else leaves the full count.
    int value = std::atoi(setting);
    if (value < 1 || value > MAX_SPILL_BLOCKS) return MAX_SPILL_BLOCKS;
    return value;
}

}  // namespace

void spill_take_blocks() {
    SpillState& s = spill();
    if (s.block_count > 0) return;
    int limit = block_limit();
    while (s.block_count < limit) {
        uint8_t* block = alloc_block(SPILL_BLOCK_SIZE / 16);
        if (!block) break;
        s.blocks[s.block_count++] = block;
    }
    if (s.block_count == 0) fatal(ERR_MEMORY);
    s.current = 0;
    set_window(0);
}

int spill_block_count() { return spill().block_count; }

// The temporary archive of a directory is also what keeps two runs apart: a run
// holds it deny-write from its creation until it has taken the archive's place.
// A file of that name that nobody holds was left by a run that was killed (or
// planted): it is removed (a link, not what it points at) and made anew, so it is
// never read, added or followed. One that is held belongs to a running run: this
// run stops before it has looked at anything.
void spill_open(const char* archive_path) {
    SpillState& s = spill();
    const std::string directory(archive_path, directory_part_length(archive_path));
    const std::string temporary = directory + TEMP_ARCHIVE_NAME;
    common::OutputFileOptions options;
    options.temporary_name = TEMP_ARCHIVE_NAME;
    options.directory = directory.c_str();
    options.refuse_read_only_target = false;  // the archive is replaced whatever it is
    options.share = dos::SHARE_DENY_WRITE;
    for (int attempt = 0;; ++attempt) {
        const dos::Error removed = dos::delete_file(temporary.c_str());
        if (removed == dos::ERROR_SHARING_VIOLATION) fatal(ERR_TEMPORARY_IN_USE, temporary.c_str());
        // A missing directory, or a name that cannot be removed (a directory).
        if (removed != dos::ERROR_NONE && removed != dos::ERROR_FILE_NOT_FOUND) fatal(ERR_CREATE, temporary.c_str());
        const dos::Error opened = s.temp.open(archive_path, options);
        if (opened == dos::ERROR_SHARING_VIOLATION) fatal(ERR_TEMPORARY_IN_USE, temporary.c_str());
        if (opened != dos::ERROR_NONE) fatal(ERR_CREATE, temporary.c_str());
        if (temporary == s.temp.temporary_path()) break;
        // Another run made it between the removal and the creation.
        s.temp.discard();
        if (attempt == 2) fatal(ERR_TEMPORARY_IN_USE, temporary.c_str());
    }
    s.current = 0;
    if (s.block_count > 0) set_window(0);
    reach_run_point(RunPoint::TEMPORARY_HELD);
}

void spill_write(const uint8_t* bytes, uint32_t count) {
    SpillState& s = spill();
    while (count > 0) {
        uint32_t room = static_cast<uint32_t>(s.window.end_ptr - s.window.write_ptr);
        uint32_t n = count < room ? count : room;
        std::memcpy(s.window.write_ptr, bytes, n);
        s.window.write_ptr += n;
        bytes += n;
        count -= n;
        if (s.window.write_ptr == s.window.end_ptr) spill_next_block();
    }
}

void spill_reserve(uint32_t count) {
    SpillState& s = spill();
    for (;;) {
        uint32_t room = static_cast<uint32_t>(s.window.end_ptr - s.window.write_ptr);
        if (count < room) {
            s.window.write_ptr += count;
            return;
        }
        s.window.write_ptr = s.window.end_ptr;
        count -= room;
        spill_next_block();
    }
}

uint16_t spill_next_block() {
    SpillState& s = spill();
    ++s.current;
    if (s.current == s.block_count) {
        s.current = s.block_count - 1;
        spill_flush();
    }
    set_window(0);
    return 0;
}

void spill_flush() {
    SpillState& s = spill();
    for (int i = 0; i < s.current; ++i) write_to_temp(s.blocks[i], SPILL_BLOCK_SIZE);
    write_to_temp(s.blocks[s.current], offset_in_block());
    s.current = 0;
    set_window(0);
}

void spill_retract(uint32_t count) {
    SpillState& s = spill();
    for (;;) {
        uint32_t held = offset_in_block();
        if (count <= held) {
            s.window.write_ptr -= count;
            return;
        }
        count -= held;
        if (s.current == 0) {
            // The rest is already in the file: later output overwrites it there.
            set_window(0);
            seek_temp(-static_cast<int64_t>(count));
            return;
        }
        --s.current;
        set_window(SPILL_BLOCK_SIZE);
    }
}

void spill_patch(uint32_t distance, const uint8_t* bytes, uint16_t count) {
    SpillState& s = spill();
    uint32_t held = offset_in_block();
    if (distance <= held) {
        std::memcpy(s.window.write_ptr - distance, bytes, count);
        return;
    }
    distance -= held;
    for (int block = s.current - 1; block >= 0; --block) {
        if (distance <= SPILL_BLOCK_SIZE) {
            uint32_t first = count < distance ? count : distance;
            std::memcpy(s.blocks[block] + (SPILL_BLOCK_SIZE - distance), bytes, first);
            if (count > first) std::memcpy(s.blocks[block + 1], bytes + first, count - first);
            return;
        }
        distance -= SPILL_BLOCK_SIZE;
    }
    // The place is in the temporary archive, distance bytes before its end; the
    // bytes after the file's end are always the start of block 0.
    uint32_t in_file = count < distance ? count : distance;
    seek_temp(-static_cast<int64_t>(distance));
    dos::Result<uint32_t> written = dos::write_file(s.temp.handle(), bytes, in_file);
    if (!written.ok() || written.value < in_file) fatal(ERR_WRITE);
    seek_temp(static_cast<int64_t>(distance - in_file));
    if (count > in_file) std::memcpy(s.blocks[0], bytes + in_file, count - in_file);
}

void spill_commit() {
    SpillState& s = spill();
    reach_run_point(RunPoint::ARCHIVE_COMPLETE);
    // One rename over the old archive: there is no moment without a complete one.
    // It is renamed while still open, so that no other run can take or remove it
    // before it is in place; from here on it is only held, so another run may
    // already read it there.
    if (dos::stop_writing(s.temp.handle()) != dos::ERROR_NONE) fatal(ERR_CLOSE);
    if (dos::replace_file(s.temp.temporary_path(), s.temp.target()) != dos::ERROR_NONE) {
        // Keep the complete new archive under its temporary name.
        (void)s.temp.close();
        s.temp.keep();
        fatal(ERR_RENAME);
    }
    reach_run_point(RunPoint::ARCHIVE_IN_PLACE);
    const dos::Error closed = s.temp.close();
    s.temp.keep();  // it is the archive now
    if (closed != dos::ERROR_NONE) fatal(ERR_CLOSE);
}

void spill_discard() { spill().temp.discard(); }

OutputWindow& spill_window() { return spill().window; }

}  // namespace morva
