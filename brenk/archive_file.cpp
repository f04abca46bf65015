// The old archive's handle and read position.
#include "brenk/archive_file.h"

#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "dos/files.h"

namespace brenk {

// Keeps a read position for the old archive apart from the DOS file pointer, and moves the pointer
// only when a read needs it. Opening records the size and starts both at 0. The sequential, exact
// and absolute reads end in read_here, which cuts the count to what is left and lets seek_to bring
// the pointer along. Skipping just adds to the position, so running past the end shows up at the
// next read. Closing clears the open flag, so an explicit close followed by this destructor closes
// the handle once.
OldArchiveFile::~OldArchiveFile() { old_archive_close(*this); }

namespace {

void seek_to(RunState& run, uint64_t position) {
    OldArchiveFile& f = run.old_archive;
    if (position > f.size) return;
    // Relative steps that fit a signed 32-bit offset, for archives beyond 2 GB.
    while (position != f.dos_position) {
        int64_t step = static_cast<int64_t>(position) - static_cast<int64_t>(f.dos_position);
        // Going from 0 to 3000000000 takes two steps: 2147483647, then 852516353.
        if (step > INT32_MAX) step = INT32_MAX;
        if (step < -INT32_MAX) step = -INT32_MAX;
        const dos::Result<uint32_t> moved =
            dos::seek_file(f.handle, static_cast<int32_t>(step), dos::SEEK_FROM_CURRENT);
        // The offset DOS reports must match the computed one, or later reads would take bytes from
        // the wrong place.
        if (!moved.ok() || moved.value != static_cast<uint64_t>(static_cast<int64_t>(f.dos_position) + step))
            archive_damaged(run);
        f.dos_position = moved.value;
    }
}

size_t read_here(RunState& run, void* buffer, size_t count) {
    OldArchiveFile& f = run.old_archive;
    if (f.position >= f.size) return 0;
    const uint64_t left = f.size - f.position;
    if (count > left) count = static_cast<size_t>(left);
    seek_to(run, f.position);
    const dos::Result<uint32_t> got = dos::read_file(f.handle, buffer, static_cast<uint32_t>(count));
    if (!got.ok()) archive_damaged(run);
    // Both advance by the count really read, so they stay equal after a short read.
    f.position += got.value;
    f.dos_position += got.value;
    return got.value;
}

}  // namespace

OpenResult old_archive_open(RunState& run, const char* path, bool exclusive) {
    const uint8_t share_mode = run.options.share_mode;
    uint8_t mode = dos::ACCESS_READ | share_mode;
    // Deny-all replaces the configured share mode only when that is not 0; a 0 leaves plain read
    // access.
    if (exclusive && share_mode != 0) mode = dos::ACCESS_READ | dos::SHARE_DENY_ALL;
    const dos::Result<dos::Handle> opened = dos::open_file(path, mode);
    if (!opened.ok()) {
        if (opened.error == dos::ERROR_FILE_NOT_FOUND) return OpenResult::missing;
        // Anything else (in use, no access, a directory) must not be taken for
        // a missing archive, which would be replaced by a new one.
        if (opened.error == dos::ERROR_SHARING_VIOLATION) {
            fatal(run, text::CANT_OPEN, path, text::IN_USE);
        }
        fatal(run, text::CANT_OPEN, path);
    }
    OldArchiveFile& f = run.old_archive;
    f.handle = opened.value;
    f.open = true;
    const dos::Result<uint32_t> end = dos::seek_file(f.handle, 0, dos::SEEK_FROM_END);
    // Seeking to the end yields the size. This second seek must follow it, because both positions
    // are set to 0 below.
    const dos::Result<uint32_t> start = dos::seek_file(f.handle, 0, dos::SEEK_FROM_START);
    if (!end.ok() || !start.ok()) archive_damaged(run);
    f.size = end.value;
    f.position = 0;
    f.dos_position = 0;
    return OpenResult::opened;
}

void old_archive_close(OldArchiveFile& file) {
    if (!file.open) return;
    file.open = false;
    dos::close_file(file.handle);
    file.handle = 0;
}

size_t old_archive_read(RunState& run, void* buffer, size_t count) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    // A read may deliver less than asked, so it is repeated until the count is reached or nothing
    // more comes.
    while (done < count) {
        const size_t got = read_here(run, out + done, count - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

void old_archive_read_exact(RunState& run, void* buffer, size_t count) {
    if (old_archive_read(run, buffer, count) != count) archive_damaged(run);
}

// The position has 64 bits, so 4000000000 plus 1000000000 gives 5000000000 and not a small wrapped
// offset; the next read then finds the end.
void old_archive_skip(OldArchiveFile& file, uint32_t count) { file.position += count; }

size_t old_archive_read_at(RunState& run, uint32_t position, void* buffer, size_t count) {
    OldArchiveFile& f = run.old_archive;
    const uint64_t saved = f.position;
    f.position = position;
    const size_t got = old_archive_read(run, buffer, count);
    // The DOS pointer is not moved back here; the next sequential read does that through seek_to.
    f.position = saved;
    return got;
}

void archive_damaged(RunState& run) { fatal(run, run.options.archive_name, text::ERROR_IN_ARCHIVE); }

}  // namespace brenk
