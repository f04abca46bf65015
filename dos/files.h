// File services: create, open with sharing modes, read, write, seek, close, delete,
// rename, attributes, date and time by handle, directories, free space.
//
// Paths are DOS paths: "\" or "/" separated, optionally starting with a drive "X:",
// code page 437 bytes, resolved case-insensitively against the host file system
// (an exact match first, then a unique case-insensitive match; 8.3 aliases of long
// host names open the host file). A new file is created under the name as given.
// Handles 0, 1 and 2 are standard input, output and error.
#pragma once

#include <cstdint>

#include "dos/error.h"

namespace dos {

using Handle = uint16_t;
inline constexpr Handle STDIN = 0;
inline constexpr Handle STDOUT = 1;
inline constexpr Handle STDERR = 2;

// DOS attribute bits.
enum : uint8_t {
    ATTR_READ_ONLY = 0x01,
    ATTR_HIDDEN = 0x02,
    ATTR_SYSTEM = 0x04,
    ATTR_VOLUME = 0x08,
    ATTR_DIRECTORY = 0x10,
    ATTR_ARCHIVE = 0x20,
};

// Open modes: one access value or-ed with one sharing value.
enum : uint8_t {
    ACCESS_READ = 0x00,
    ACCESS_WRITE = 0x01,
    ACCESS_READ_WRITE = 0x02,
    SHARE_COMPAT = 0x00,
    SHARE_DENY_ALL = 0x10,   // exclusive: no other opener at all
    SHARE_DENY_WRITE = 0x20, // others may read
    SHARE_DENY_READ = 0x30,
    SHARE_DENY_NONE = 0x40,
};

enum SeekOrigin : uint8_t { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

// Creates (or empties) a file with the given attributes, opened read/write.
Result<Handle> create_file(const char* path, uint8_t attributes);
// Creates a file that must not exist yet (ERROR_FILE_EXISTS otherwise; a link of
// that name counts as existing and is never followed), opened read/write. The
// sharing value of `mode` (ACCESS_* | SHARE_*) holds from the moment the file
// exists, as with DOS's extended create, so a file can be made already held
// against other openers.
Result<Handle> create_new_file(const char* path, uint8_t attributes, uint8_t mode = SHARE_COMPAT);
// Creates a file with a unique 8.3 name in the directory `path` (which ends in "\",
// ":" or is empty); the generated name is appended to `path`, whose buffer must have
// room for 13 more bytes. `mode` as for create_new_file.
Result<Handle> create_unique_file(char* path, uint8_t attributes, uint8_t mode = SHARE_COMPAT);
// Opens an existing file or device; mode is ACCESS_* | SHARE_*. Deny-write and
// deny-all are enforced between processes with host file locks.
Result<Handle> open_file(const char* path, uint8_t mode);
Result<uint32_t> read_file(Handle handle, void* buffer, uint32_t count);
// A full disk shows as a count smaller than asked, never as an error. A count of 0
// truncates the file at the current position, as DOS does.
Result<uint32_t> write_file(Handle handle, const void* buffer, uint32_t count);
// Returns the new position from the start of the file.
Result<uint32_t> seek_file(Handle handle, int32_t offset, SeekOrigin origin);
Error close_file(Handle handle);
// Gives up the write access of an open file: later writes through the handle fail
// with ERROR_ACCESS_DENIED, and the handle no longer keeps out openers that deny
// writing; what it denies others stays. A program that has written a file in full
// lets readers in this way while it still holds the file against change.
Error stop_writing(Handle handle);

Error delete_file(const char* path);
// DOS rename: fails with ERROR_ACCESS_DENIED when `to` already exists.
Error rename_file(const char* from, const char* to);
// Atomic rename over an existing file (the host rename); used to replace archives.
Error replace_file(const char* from, const char* to);

Result<uint8_t> get_attributes(const char* path);
Error set_attributes(const char* path, uint8_t attributes);

struct FileTime {
    uint16_t time;  // hours << 11 | minutes << 5 | seconds / 2
    uint16_t date;  // (year - 1980) << 9 | month << 5 | day
};
Result<FileTime> get_file_time(Handle handle);
// No effect (and no error) on a device.
Error set_file_time(Handle handle, FileTime stamp);

Error make_directory(const char* path);
Error remove_directory(const char* path);

// Current drive: 0 = A:, 2 = C:.
uint8_t current_drive();

struct DiskFree {
    uint16_t sectors_per_cluster;
    uint16_t available_clusters;
    uint16_t bytes_per_sector;
    uint16_t total_clusters;
    uint64_t available_bytes;  // the host figure, unclipped
};
// drive: 0 = current, 1 = A:, 3 = C:.
Result<DiskFree> disk_free(uint8_t drive);
// The file system that holds the file `path` names, or that a new file of that
// name would go into: a directory of a drive may be another file system than
// the drive's root.
Result<DiskFree> disk_free_at(const char* path);

// The host path a DOS path resolves to (for tests and messages). For a new file the
// last component is kept as given. Returns false when the drive is not mapped or a
// directory on the way does not exist.
bool host_path(const char* path, char* out, uint32_t out_size);

}  // namespace dos
