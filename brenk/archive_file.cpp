// The old archive's handle and read position.
#include "brenk/archive_file.h"

#include "brenk/console_out.h"
#include "brenk/run_options.h"
#include "dos/files.h"

namespace brenk {

namespace {

dos::Handle g_handle = 0;
bool g_open = false;
uint32_t g_size = 0;
// Where the next sequential read starts; may lie beyond the end of the file.
uint64_t g_position = 0;
// Where the DOS file pointer is (kept equal to g_position while that is inside).
uint64_t g_dos_position = 0;

void seek_to(uint64_t position) {
    if (position > g_size) return;
    // Relative steps that fit a signed 32-bit offset, for archives beyond 2 GB.
    while (position != g_dos_position) {
        int64_t step = static_cast<int64_t>(position) - static_cast<int64_t>(g_dos_position);
        if (step > INT32_MAX) step = INT32_MAX;
        if (step < -INT32_MAX) step = -INT32_MAX;
        const dos::Result<uint32_t> moved =
            dos::seek_file(g_handle, static_cast<int32_t>(step), dos::SEEK_FROM_CURRENT);
        if (!moved.ok() || moved.value != static_cast<uint64_t>(static_cast<int64_t>(g_dos_position) + step))
            archive_damaged();
        g_dos_position = moved.value;
    }
}

size_t read_here(void* buffer, size_t count) {
    if (g_position >= g_size) return 0;
    const uint64_t left = g_size - g_position;
    if (count > left) count = static_cast<size_t>(left);
    seek_to(g_position);
    const dos::Result<uint32_t> got = dos::read_file(g_handle, buffer, static_cast<uint32_t>(count));
    if (!got.ok()) archive_damaged();
    g_position += got.value;
    g_dos_position += got.value;
    return got.value;
}

}  // namespace

OpenResult old_archive_open(const char* path, bool exclusive) {
    uint8_t mode = dos::ACCESS_READ | g_options.share_mode;
    if (exclusive && g_options.share_mode != 0) mode = dos::ACCESS_READ | dos::SHARE_DENY_ALL;
    const dos::Result<dos::Handle> opened = dos::open_file(path, mode);
    if (!opened.ok()) {
        if (opened.error == dos::ERROR_FILE_NOT_FOUND) return OpenResult::missing;
        // Anything else (in use, no access, a directory) must not be taken for
        // a missing archive, which would be replaced by a new one.
        if (opened.error == dos::ERROR_SHARING_VIOLATION) fatal("Can't open: ", path, " - in use by another program.");
        fatal("Can't open: ", path);
    }
    g_handle = opened.value;
    g_open = true;
    const dos::Result<uint32_t> end = dos::seek_file(g_handle, 0, dos::SEEK_FROM_END);
    const dos::Result<uint32_t> start = dos::seek_file(g_handle, 0, dos::SEEK_FROM_START);
    if (!end.ok() || !start.ok()) archive_damaged();
    g_size = end.value;
    g_position = 0;
    g_dos_position = 0;
    return OpenResult::opened;
}

bool old_archive_is_open() { return g_open; }

void old_archive_close() {
    if (!g_open) return;
    g_open = false;
    dos::close_file(g_handle);
    g_handle = 0;
}

uint32_t old_archive_size() { return g_size; }

size_t old_archive_read(void* buffer, size_t count) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const size_t got = read_here(out + done, count - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

void old_archive_read_exact(void* buffer, size_t count) {
    if (old_archive_read(buffer, count) != count) archive_damaged();
}

void old_archive_skip(uint32_t count) { g_position += count; }

size_t old_archive_read_at(uint32_t position, void* buffer, size_t count) {
    const uint64_t saved = g_position;
    g_position = position;
    const size_t got = old_archive_read(buffer, count);
    g_position = saved;
    return got;
}

void archive_damaged() { fatal(g_options.archive_name, " - error in archive."); }

}  // namespace brenk
