// File services on the host: create, open, read, write, seek, close, delete, rename,
// attributes, time stamps by handle, directories and free space.
//
// A time stamp set on a handle is applied at once and again when the handle is
// closed, so later writes through the handle cannot change it (DOS keeps a set stamp
// at close). A write that the disk or the file size limit cuts short returns the
// count that went out.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/clock.h"
#include "dos/devices.h"
#include "dos/host.h"
#include "dos/names.h"
#include "dos/system.h"

namespace dos {
namespace {

using host::Kind;
using host::OpenFile;

// Only the owner's write bit counts, not what the host would allow. A file marked read-only is
// therefore refused even to a process that the host would let write to it, such as one run by
// root.
bool writable_by_mode(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// A name DOS could not create: empty, wildcards or control characters.
bool is_creatable_name(const std::string& dos_name) {
    if (dos_name.empty() || dos_name == "." || dos_name == "..") return false;
    for (const char ch : dos_name) {
        // Plain char may be signed, and code page 437 names use bytes from 0x80 up. Without the
        // cast, 0x81 would compare as -127 and be refused as a control character.
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c < 0x20 || ch == '?' || ch == '*') return false;
    }
    return true;
}

// The name exactly as the caller spelled it, unlike Resolved::name, which comes from the lookup. A
// null path, a path without components and one that ends in a separator all give "".
std::string last_component(const char* path) {
    const names::PathParts parts = names::split_path(path ? path : "");
    return parts.components.empty() || parts.trailing_separator ? std::string{} : parts.components.back();
}

// Opens, then takes the sharing locks, and only then empties the file. Callers ask for truncation
// by parameter and not with O_TRUNC, because that flag would wipe a file before the locks showed
// that another opener holds it. On failure every descriptor opened here is closed; on success the
// handle entry owns them.
Result<Handle> open_host(const std::string& path, int flags, uint8_t mode, bool truncate) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return {0, host::error_from_errno(errno)};
    const Result<int> locks = host::acquire_share_locks(fd, path, mode, (flags & O_EXCL) != 0);
    if (!locks.ok()) {
        ::close(fd);
        return {0, locks.error};
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        // The close calls below may overwrite errno, so the reason for the failure is kept first.
        const int saved = errno;
        if (locks.value >= 0 && locks.value != fd) ::close(locks.value);
        ::close(fd);
        return {0, host::error_from_errno(saved)};
    }
    OpenFile entry;
    entry.kind = Kind::File;
    entry.fd = fd;
    entry.owns_fd = true;
    entry.mode = mode;
    // The locks may sit on fd itself or on a descriptor of their own. Storing -1 in the first case
    // keeps close_file from closing the same number twice.
    entry.lock_fd = locks.value != fd ? locks.value : -1;
    return host::add_handle(entry);
}

// Replace empties a file that is already there; New refuses it.
enum class CreateKind { Replace, New };

// The common path of create_file and create_new_file. Of `share` only the sharing bits (0x70) are
// used: the handle is read/write whatever access value came with them.
Result<Handle> create(const char* path, uint8_t attributes, CreateKind kind, uint8_t share = SHARE_COMPAT) {
    check_break();
    if (is_device_name(path)) return host::open_device(path, ACCESS_READ_WRITE);
    // A volume label has no host file behind it. The handle carries no descriptor; writes to it
    // report full success and reads report the end of the file.
    if (attributes & ATTR_VOLUME) {
        const Error error = host::set_label_from_path(path);
        if (error != ERROR_NONE) return {0, error};
        OpenFile entry;
        entry.kind = Kind::Label;
        entry.mode = ACCESS_READ_WRITE;
        return host::add_handle(entry);
    }
    const host::Resolved r = host::resolve(path, host::Lookup::make);
    if (r.error != ERROR_NONE) return {0, r.error};
    const std::string spelling = last_component(path);
    if (host::taken_by_other_spelling(r.dir, spelling)) return {0, ERROR_ACCESS_DENIED};
    struct stat st;
    if (r.exists) {
        if (kind == CreateKind::New) return {0, ERROR_FILE_EXISTS};
        // stat follows links, so the directory and read-only tests judge what a link points to,
        // which is also what the open below would empty.
        if (::stat(r.path.c_str(), &st) != 0) return {0, host::error_from_errno(errno)};
        if (S_ISDIR(st.st_mode) || !writable_by_mode(st)) return {0, ERROR_ACCESS_DENIED};
    } else if (!is_creatable_name(last_component(path))) {
        return {0, ERROR_PATH_NOT_FOUND};
    }
    // O_EXCL makes the host repeat the existence test as part of the creation itself. A file or
    // link that appears after resolve() makes the open fail instead of being taken over.
    const int flags = O_RDWR | O_CREAT | (kind == CreateKind::New ? O_EXCL : 0);
    const Result<Handle> handle = open_host(r.path, flags, ACCESS_READ_WRITE | (share & 0x70), true);
    if (!handle.ok()) return handle;
    host::remember_made(r.dir, r.name, spelling);
    // Done after the open, so a read-only attribute does not stop writes through this handle. The
    // mask 0x27 keeps read-only, hidden, system and archive: attributes 0x11 lose the directory
    // bit and become 0x21 once archive is added.
    host::write_attributes(r.path, static_cast<uint8_t>((attributes & 0x27) | ATTR_ARCHIVE));
    return handle;
}

}  // namespace

Result<Handle> create_file(const char* path, uint8_t attributes) {
    return create(path, attributes, CreateKind::Replace);
}

Result<Handle> create_new_file(const char* path, uint8_t attributes, uint8_t mode) {
    // Access may be 0 to 2 and sharing 0x00 to 0x40, and bits 3 and 7 must be clear. 0x12
    // (read/write, deny all) passes; 0x13 fails on its access value and 0x50 on its sharing value.
    if ((mode & 0x07) > ACCESS_READ_WRITE || (mode & 0x70) > SHARE_DENY_NONE || (mode & 0x88) != 0) {
        return {0, ERROR_INVALID_ACCESS};
    }
    return create(path, attributes, CreateKind::New, mode);
}

// Tries generated names until one can be created exclusively. `path` is changed only on success,
// so after an error the caller still has the plain directory.
Result<Handle> create_unique_file(char* path, uint8_t attributes, uint8_t mode) {
    check_break();
    if ((mode & 0x07) > ACCESS_READ_WRITE || (mode & 0x70) > SHARE_DENY_NONE || (mode & 0x88) != 0) {
        return {0, ERROR_INVALID_ACCESS};
    }
    const host::Resolved dir = host::resolve_directory(path, -1, host::Lookup::make);
    if (dir.error != ERROR_NONE) return {0, dir.error};
    // Shared by all calls in the process, so two calls that read the same clock value still go on
    // to different names.
    static uint32_t counter = 0;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The process id goes into the upper bits to keep apart processes that read the same time.
    // Should they still meet, the exclusive create decides who gets the name.
    uint32_t seed = static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(::getpid() << 16);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[9];
        // The multiplier is odd, so successive counter values cannot repeat a name until the
        // 32-bit counter wraps, and each attempt in this loop tries a new one. With seed 0x10,
        // counters 0 and 1 give "00000010" and "9E3779C1". Eight digits and the terminator fill
        // name[9] exactly.
        std::snprintf(name, sizeof name, "%08X", seed + counter++ * 0x9E3779B1u);
        const std::string host_path = host::join(dir.path, name);
        const Result<Handle> handle =
            open_host(host_path, O_RDWR | O_CREAT | O_EXCL, ACCESS_READ_WRITE | (mode & 0x70), false);
        // Only a name already in use is worth another attempt. Other errors, such as a directory
        // that cannot be written, would recur with every name and are returned at once.
        if (handle.error == ERROR_FILE_EXISTS) continue;
        if (!handle.ok()) return handle;
        host::write_attributes(host_path, static_cast<uint8_t>((attributes & 0x27) | ATTR_ARCHIVE));
        std::strcat(path, name);
        return handle;
    }
    return {0, ERROR_CANNOT_MAKE};
}

Result<Handle> open_file(const char* path, uint8_t mode) {
    check_break();
    const uint8_t access = mode & 0x07;
    const uint8_t share = mode & 0x70;
    if (access > ACCESS_READ_WRITE || share > SHARE_DENY_NONE || (mode & 0x88) != 0) {
        return {0, ERROR_INVALID_ACCESS};
    }
    // Comes before the path lookup, so a reserved name reaches the device even if the host
    // directory holds a file of that name.
    if (is_device_name(path)) return host::open_device(path, mode);
    const host::Resolved r = host::resolve(path);
    if (r.error != ERROR_NONE) return {0, r.error};
    if (!r.exists || r.name.empty()) return {0, ERROR_FILE_NOT_FOUND};
    struct stat st;
    if (::stat(r.path.c_str(), &st) != 0) return {0, host::error_from_errno(errno)};
    // A pipe or socket is no DOS file (and opening a pipe could wait forever).
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return {0, ERROR_ACCESS_DENIED};
    if (access != ACCESS_READ && !writable_by_mode(st)) return {0, ERROR_ACCESS_DENIED};
    const int flags = access == ACCESS_READ ? O_RDONLY : access == ACCESS_WRITE ? O_WRONLY : O_RDWR;
    return open_host(r.path, flags, mode, false);
}

// For a regular file on a handle above 2 it keeps reading until the count is met, the file ends or
// an error occurs. Elsewhere one successful host read is enough: if a pipe holds 100 bytes and 512
// are asked for, the result is 100.
Result<uint32_t> read_file(Handle handle, void* buffer, uint32_t count) {
    check_break();
    OpenFile* file = host::lookup(handle);
    if (file == nullptr) return {0, ERROR_INVALID_HANDLE};
    if ((file->mode & 0x07) == ACCESS_WRITE && file->kind == Kind::File) return {0, ERROR_ACCESS_DENIED};
    if (file->kind == Kind::Nul || file->kind == Kind::Label || count == 0) return {0, ERROR_NONE};
    // A console entry holds standard output as its descriptor, so input has to be taken from
    // standard input explicitly.
    const int fd = file->kind == Kind::Console ? STDIN_FILENO : file->fd;
    uint32_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(fd, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                // A signal may have interrupted the read, so a pending break is looked at before
                // the read is tried again.
                check_break();
                continue;
            }
            // Bytes already in the buffer are reported as a success, because a failed Result
            // carries no count and the caller would lose them.
            if (done > 0) break;
            return {0, host::error_from_errno(errno)};
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
        // Devices, pipes and terminals hand over what they have, as DOS reads a line.
        if (file->kind != Kind::File || handle < 3) break;
    }
    return {done, ERROR_NONE};
}

namespace {

// The console device and terminals: a full disk shows as a short count, a pipe
// whose reader has gone as ERROR_BROKEN_PIPE (nothing more can ever be written).
Result<uint32_t> write_console(int fd, const void* buffer, uint32_t count) {
    int error_number = 0;
    const uint32_t done = host::write_terminal(fd, buffer, count, error_number);
    // The count of bytes that went out before the pipe broke is dropped, as a failed Result has
    // value 0. Other errors show here only as a short count.
    if (error_number == EPIPE) return {0, ERROR_BROKEN_PIPE};
    return {done, ERROR_NONE};
}

}  // namespace

Result<uint32_t> write_file(Handle handle, const void* buffer, uint32_t count) {
    check_break();
    OpenFile* file = host::lookup(handle);
    if (file == nullptr) return {0, ERROR_INVALID_HANDLE};
    // The recorded mode is not enforced on handles 0 to 2; there the host descriptor decides
    // whether a write is possible.
    if ((file->mode & 0x07) == ACCESS_READ && file->kind == Kind::File && handle > 2) {
        return {0, ERROR_ACCESS_DENIED};
    }
    // get_device_info reads this flag: from here on, bit 6 of a file's information word is clear.
    file->written = true;
    switch (file->kind) {
        case Kind::Nul:
        case Kind::Label: return {count, ERROR_NONE};
        case Kind::Console:
            if (count == 0) return {0, ERROR_NONE};
            return write_console(file->fd, buffer, count);
        default: break;
    }
    if (count == 0) {
        // With the position at 40 in a file of 100 bytes, 40 bytes remain; with the position at
        // 250 the host extends the file to 250 with zeros. A pipe has no position, so lseek fails
        // and the call succeeds without doing anything.
        const off_t position = ::lseek(file->fd, 0, SEEK_CUR);
        if (position >= 0 && ::ftruncate(file->fd, position) != 0) {
            return {0, host::error_from_errno(errno)};
        }
        return {0, ERROR_NONE};
    }
    if (file->terminal) return write_console(file->fd, buffer, count);
    int error_number = 0;
    const uint32_t done = host::write_all(file->fd, buffer, count, error_number);
    if (error_number == EPIPE) return {0, ERROR_BROKEN_PIPE};
    // An error is reported only when nothing went out and the cause is not a full disk or the size
    // limit. If 600 of 1000 bytes are written before any failure but a broken pipe, the result is
    // 600 without an error; a disk already full gives 0 without an error.
    if (done == 0 && error_number != 0 && error_number != ENOSPC && error_number != EFBIG) {
        return {0, host::error_from_errno(error_number)};
    }
    return {done, ERROR_NONE};
}

Result<uint32_t> seek_file(Handle handle, int32_t offset, SeekOrigin origin) {
    check_break();
    OpenFile* file = host::lookup(handle);
    if (file == nullptr) return {0, ERROR_INVALID_HANDLE};
    // Devices and labels have no position, so a seek on them succeeds and reports 0.
    if (file->kind != Kind::File) return {0, ERROR_NONE};
    off_t target;
    switch (origin) {
        // From the start the offset is unsigned. The inner cast turns -1 into 4294967295; without
        // it the sign would be extended and the target refused as negative. The other two origins
        // use the sign: -10 from the end of a 100-byte file gives 90.
        case SEEK_FROM_START: target = static_cast<off_t>(static_cast<uint32_t>(offset)); break;
        case SEEK_FROM_CURRENT: {
            const off_t now = ::lseek(file->fd, 0, SEEK_CUR);
            if (now < 0) return {0, host::error_from_errno(errno)};
            target = now + offset;
            break;
        }
        case SEEK_FROM_END: {
            struct stat st;
            if (::fstat(file->fd, &st) != 0) return {0, host::error_from_errno(errno)};
            target = st.st_size + offset;
            break;
        }
        default: return {0, ERROR_INVALID_FUNCTION};
    }
    // Tested before the host seek, so a refused call leaves the position where it was.
    if (target < 0) return {0, ERROR_INVALID_FUNCTION};
    const off_t position = ::lseek(file->fd, target, SEEK_SET);
    if (position < 0) return {0, host::error_from_errno(errno)};
    return {static_cast<uint32_t>(position), ERROR_NONE};
}

Error close_file(Handle handle) {
    check_break();
    OpenFile* file = host::lookup(handle);
    if (file == nullptr) return ERROR_INVALID_HANDLE;
    // Writes made since set_file_time have moved the host's modification time, so the stamp is
    // applied once more while the descriptor is still open. UTIME_OMIT leaves the access time
    // alone.
    if (file->pending_time && file->fd >= 0) {
        const std::time_t when = dos_to_host_time(file->pending_time->date, file->pending_time->time);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
        ::futimens(file->fd, times);
    }
    // A console entry borrows standard output and does not own it, so closing a CON handle leaves
    // the program's output open.
    if (file->owns_fd && file->fd >= 0) ::close(file->fd);
    // Open only when the locks have a descriptor of their own. The entry is then reset, because
    // the host reuses descriptor numbers and a stale one could later name another file.
    if (file->lock_fd >= 0) ::close(file->lock_fd);
    *file = OpenFile{};
    return ERROR_NONE;
}

// The host descriptor stays open as it was; it is the access value in `mode`, tested by
// write_file, that refuses later writes. Devices, labels and handles 0 to 2 are left unchanged
// without an error.
Error stop_writing(Handle handle) {
    OpenFile* file = host::lookup(handle);
    if (file == nullptr) return ERROR_INVALID_HANDLE;
    if (file->kind != Kind::File || handle <= 2) return ERROR_NONE;
    // Replaces the access bits and keeps the sharing bits: 0x22 (read/write, deny write) becomes
    // 0x20.
    file->mode = static_cast<uint8_t>((file->mode & ~0x07) | ACCESS_READ);
    host::release_write_lock(file->lock_fd >= 0 ? file->lock_fd : file->fd);
    return ERROR_NONE;
}

Error delete_file(const char* path) {
    check_break();
    if (is_device_name(path)) return ERROR_ACCESS_DENIED;
    const host::Resolved r = host::resolve(path, host::Lookup::make);
    if (r.error != ERROR_NONE) return r.error;
    if (!r.exists || r.name.empty()) return ERROR_FILE_NOT_FOUND;
    struct stat st;
    // lstat looks at the name itself, so a link is judged and removed as a link and its target
    // stays, even if that is a directory or read-only.
    if (::lstat(r.path.c_str(), &st) != 0) return host::error_from_errno(errno);
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    // The host decides removal by the rights on the directory, not on the file, so the read-only
    // rule of DOS has to be applied here.
    if (S_ISREG(st.st_mode) && !writable_by_mode(st)) return ERROR_ACCESS_DENIED;
    const Error removed = host::remove_unless_held(r.path);
    if (removed == ERROR_NONE) host::forget_made(r.dir, r.name);
    return removed;
}

namespace {

// The file now stands under the target's name, made under the spelling given.
void renamed(const host::Resolved& source, const host::Resolved& target, const std::string& spelling) {
    // Forgetting comes first: if source and target are the same entry, the reverse order would
    // erase the record just made.
    host::forget_made(source.dir, source.name);
    host::remember_made(target.dir, target.name, spelling);
}

// Serves both rename_file and replace_file. All checks run before the host is asked to change
// anything, and the record of made names is updated only after the host rename has succeeded.
Error rename_checked(const char* from, const char* to, bool replace) {
    check_break();
    if (is_device_name(from) || is_device_name(to)) return ERROR_ACCESS_DENIED;
    const host::Resolved source = host::resolve(from);
    if (source.error != ERROR_NONE) return source.error;
    if (!source.exists || source.name.empty()) return ERROR_FILE_NOT_FOUND;
    const host::Resolved target = host::resolve(to, host::Lookup::make);
    if (target.error != ERROR_NONE) return target.error;
    if (source.drive != target.drive) return ERROR_NOT_SAME_DEVICE;
    if (target.name.empty()) return ERROR_ACCESS_DENIED;
    const std::string spelling = last_component(to);
    if (!target.exists && !is_creatable_name(spelling)) return ERROR_PATH_NOT_FOUND;
    if (host::taken_by_other_spelling(target.dir, spelling)) return ERROR_ACCESS_DENIED;
    if (host::write_denied_by_other(source.path, replace)) return ERROR_SHARING_VIOLATION;
    if (!replace) {
        if (target.exists) return ERROR_ACCESS_DENIED;
        // RENAME_NOREPLACE joins the existence test and the rename in one host step, so a target
        // that appears after resolve() is not overwritten.
        if (::renameat2(AT_FDCWD, source.path.c_str(), AT_FDCWD, target.path.c_str(), RENAME_NOREPLACE) == 0) {
            renamed(source, target, spelling);
            return ERROR_NONE;
        }
        // EINVAL and ENOSYS are how the host answers when the file system or the kernel lacks this
        // flag; only then does control go on to the plain rename below. Any other error is final.
        if (errno != EINVAL && errno != ENOSYS) return host::error_from_errno(errno);
    } else if (target.exists && host::write_denied_by_other(target.path, true)) {
        return ERROR_SHARING_VIOLATION;
    }
    if (::rename(source.path.c_str(), target.path.c_str()) != 0) return host::error_from_errno(errno);
    renamed(source, target, spelling);
    return ERROR_NONE;
}

}  // namespace

Error rename_file(const char* from, const char* to) { return rename_checked(from, to, false); }
Error replace_file(const char* from, const char* to) { return rename_checked(from, to, true); }

Result<uint8_t> get_attributes(const char* path) {
    check_break();
    if (is_device_name(path)) return {0, ERROR_NONE};
    const host::Resolved r = host::resolve(path);
    if (r.error != ERROR_NONE) return {0, r.error};
    // Unlike the calls that change something, this one accepts a path that resolves without a
    // name.
    if (!r.exists) return {0, ERROR_FILE_NOT_FOUND};
    struct stat st;
    if (::stat(r.path.c_str(), &st) != 0) return {0, host::error_from_errno(errno)};
    return {host::read_attributes(r.path, st), ERROR_NONE};
}

Error set_attributes(const char* path, uint8_t attributes) {
    check_break();
    if (attributes & ATTR_VOLUME) return ERROR_ACCESS_DENIED;
    if (is_device_name(path)) return ERROR_FILE_NOT_FOUND;
    const host::Resolved r = host::resolve(path);
    if (r.error != ERROR_NONE) return r.error;
    if (!r.exists || r.name.empty()) return ERROR_FILE_NOT_FOUND;
    struct stat st;
    if (::stat(r.path.c_str(), &st) != 0) return host::error_from_errno(errno);
    // The directory bit may be given for a directory but cannot turn a file into one. It is masked
    // off before storing, so 0x11 on a directory stores 0x01.
    if ((attributes & ATTR_DIRECTORY) && !S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    return host::write_attributes(r.path, static_cast<uint8_t>(attributes & 0x27));
}

Result<FileTime> get_file_time(Handle handle) {
    check_break();
    OpenFile* file = host::lookup(handle);
    if (file == nullptr) return {{}, ERROR_INVALID_HANDLE};
    // A stamp set on this handle wins over the host's time, which later writes may have moved;
    // close_file will put the stamp back, so this is the time the file will end up with.
    if (file->pending_time) return {*file->pending_time, ERROR_NONE};
    // Used for whatever has no regular file behind it, such as NUL or a pipe: those report the
    // current time.
    std::time_t when = std::time(nullptr);
    struct stat st;
    if (file->fd >= 0 && ::fstat(file->fd, &st) == 0 && S_ISREG(st.st_mode)) when = st.st_mtime;
    FileTime stamp{};
    host_to_dos_time(when, stamp.date, stamp.time);
    return {stamp, ERROR_NONE};
}

Error set_file_time(Handle handle, FileTime stamp) {
    check_break();
    OpenFile* file = host::lookup(handle);
    if (file == nullptr) return ERROR_INVALID_HANDLE;
    if (file->kind != Kind::File) return ERROR_NONE;
    struct stat st;
    if (::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) return ERROR_NONE;
    // Kept in the entry as well as applied below, for get_file_time to return and close_file to
    // apply again.
    file->pending_time = stamp;
    const std::time_t when = dos_to_host_time(stamp.date, stamp.time);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    ::futimens(file->fd, times);
    return ERROR_NONE;
}

Error make_directory(const char* path) {
    check_break();
    if (is_device_name(path)) return ERROR_ACCESS_DENIED;
    const host::Resolved r = host::resolve(path, host::Lookup::make);
    if (r.error != ERROR_NONE) return r.error;
    // An existing name, file or directory, is reported as ERROR_ACCESS_DENIED and not as
    // ERROR_FILE_EXISTS.
    if (r.exists || r.name.empty()) return ERROR_ACCESS_DENIED;
    const std::string spelling = last_component(path);
    if (!is_creatable_name(spelling)) return ERROR_PATH_NOT_FOUND;
    if (::mkdir(r.path.c_str(), 0777) != 0) return host::error_from_errno(errno);
    host::remember_made(r.dir, r.name, spelling);
    return ERROR_NONE;
}

Error remove_directory(const char* path) {
    check_break();
    const host::Resolved r = host::resolve(path);
    if (r.error != ERROR_NONE) return r.error;
    if (!r.exists || r.name.empty()) return ERROR_PATH_NOT_FOUND;
    struct stat st, cwd;
    if (::stat(r.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    // Compares device and inode, not path text, since links and different spellings can lead to
    // the same directory.
    if (::stat(".", &cwd) == 0 && cwd.st_dev == st.st_dev && cwd.st_ino == st.st_ino) {
        return ERROR_CURRENT_DIRECTORY;
    }
    if (::rmdir(r.path.c_str()) != 0) return host::error_from_errno(errno);
    // Reached only once the host has removed the directory; rmdir refuses one that still has
    // entries, and its record then stays.
    host::forget_made(r.dir, r.name);
    return ERROR_NONE;
}

namespace {

// What DOS reports for the file system that holds the host directory.
Result<DiskFree> free_space_of(const std::string& host_dir) {
    struct statvfs vfs;
    if (::statvfs(host_dir.c_str(), &vfs) != 0) return {{}, ERROR_INVALID_DRIVE};
    // Both block counts are in units of f_frsize. Widening before the multiplication keeps large
    // disks from overflowing where the host's types are 32 bits wide.
    const uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    const uint64_t available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    DiskFree info{};
    info.bytes_per_sector = 512;
    info.sectors_per_cluster = 1;
    // The smallest cluster that keeps the count within 16 bits, up to 32 KiB as DOS.
    while (info.sectors_per_cluster < 64 && total / (512u * info.sectors_per_cluster) > 0xFFFF) {
        info.sectors_per_cluster = static_cast<uint16_t>(info.sectors_per_cluster * 2);
    }
    // For 100 MiB the loop stops at 4 sectors, since 204800 and 102400 clusters are too many and
    // 51200 fit. For 100 GiB it stops at 64 sectors with 3276800 clusters, which are clipped to
    // 65535; available_bytes still holds the true figure.
    const uint64_t cluster = 512u * info.sectors_per_cluster;
    info.total_clusters = static_cast<uint16_t>(std::min<uint64_t>(total / cluster, 0xFFFF));
    info.available_clusters = static_cast<uint16_t>(std::min<uint64_t>(available / cluster, 0xFFFF));
    info.available_bytes = available;
    return {info, ERROR_NONE};
}

}  // namespace

Result<DiskFree> disk_free(uint8_t drive) {
    check_break();
    // The parameter counts from 1 with 0 for the current drive, while drive_root counts from 0: 3
    // (C:) becomes 2.
    const int index = drive == 0 ? host::kCurrentDrive : drive - 1;
    const std::optional<std::string> root = host::drive_root(index);
    if (!root) return {{}, ERROR_INVALID_DRIVE};
    return free_space_of(*root);
}

Result<DiskFree> disk_free_at(const char* path) {
    check_break();
    const host::Resolved r = host::resolve(path);
    if (r.error != ERROR_NONE) return {{}, r.error};
    // Asks about the directory and not the file, so the file itself need not exist yet.
    return free_space_of(r.dir);
}

}  // namespace dos
