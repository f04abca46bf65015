// Reading the old archive: its handle, its size and the read position.
//
// The old archive is opened once and stays open until it is replaced. A command
// that only reads it ("V") shares it with other readers; every other command
// opens it so that no other opener (another run above all) can use it until
// this run is over. Reads come straight from DOS. The position is kept here as
// well, so a position past the end (an entry whose size runs beyond the file)
// reads as the end of the file instead of wrapping a 32-bit seek.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/files.h"

namespace brenk {

struct RunState;

// The old archive of one run; its end closes the file.
struct OldArchiveFile {
    OldArchiveFile() = default;
    ~OldArchiveFile();
    OldArchiveFile(const OldArchiveFile&) = delete;
    OldArchiveFile& operator=(const OldArchiveFile&) = delete;

    dos::Handle handle = 0;
    bool open = false;
    uint32_t size = 0;
    // Where the next sequential read starts; may lie beyond the end of the file.
    uint64_t position = 0;
    // Where the DOS file pointer is (kept equal to position while that is inside).
    uint64_t dos_position = 0;
};

enum class OpenResult : uint8_t { opened, missing };
// Opens the old archive for the command; fatal for any failure other than a
// missing file. `exclusive` keeps every other opener out.
OpenResult old_archive_open(RunState& run, const char* path, bool exclusive);
// Closes it (before the work file is renamed over it).
void old_archive_close(OldArchiveFile& file);

// Sequential reads: the count read, short at the end of the file.
size_t old_archive_read(RunState& run, void* buffer, size_t count);
// Reads exactly count bytes, or ends the run with "error in archive".
void old_archive_read_exact(RunState& run, void* buffer, size_t count);
// Moves the read position forward.
void old_archive_skip(OldArchiveFile& file, uint32_t count);
// Reads at an absolute position, leaving the sequential position as it was.
size_t old_archive_read_at(RunState& run, uint32_t position, void* buffer, size_t count);

// The fatal error for a damaged archive: the name and " - error in archive.".
[[noreturn]] void archive_damaged(RunState& run);

}  // namespace brenk
