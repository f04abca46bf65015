// DOS sharing modes between processes, kept with open-file-description locks.
//
// Every opener holds shared locks on marker bytes far beyond any DOS file size: one
// for "open for reading", one for "open for writing", one for "denies reading" and
// one for "denies writing". A new opener conflicts when it would read a file that
// someone denies reading, write one that someone denies writing, or deny what
// someone already does. A brief exclusive flock() on the file makes the check and
// the taking of the locks one step. The locks go away with the descriptor, also when
// a process dies, so a crashed run never leaves a file locked.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/host.h"

namespace dos::host {
namespace {

constexpr off_t kMarkerBase = 0x7FFFFFFF00000000LL;
enum Marker : off_t { OPEN_READ = 0, OPEN_WRITE = 1, DENY_READ = 2, DENY_WRITE = 3 };

bool held_by_other(int fd, Marker marker) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kMarkerBase + marker;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

bool take(int fd, Marker marker) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kMarkerBase + marker;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool same_file(int fd, const std::string& path) {
    struct stat by_fd, by_path;
    return ::fstat(fd, &by_fd) == 0 && ::lstat(path.c_str(), &by_path) == 0 && by_fd.st_dev == by_path.st_dev &&
           by_fd.st_ino == by_path.st_ino;
}

}  // namespace

Result<int> acquire_share_locks(int fd, const std::string& path, uint8_t mode, bool made_here) {
    const uint8_t access = mode & 0x07;
    const uint8_t share = mode & 0x70;
    const bool reads = access != ACCESS_WRITE;
    const bool writes = access != ACCESS_READ;
    const bool deny_read = share == SHARE_DENY_ALL || share == SHARE_DENY_READ;
    const bool deny_write = share == SHARE_DENY_ALL || share == SHARE_DENY_WRITE;

    // Read locks need a readable descriptor.
    int lock_fd = fd;
    if (!reads) {
        lock_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (lock_fd < 0) return {-1, ERROR_NONE};  // cannot lock: do without
    }
    const auto give_up = [&](Error error) -> Result<int> {
        if (lock_fd != fd) ::close(lock_fd);
        return {-1, error};
    };
    if (::flock(lock_fd, LOCK_EX) != 0) return give_up(ERROR_NONE);
    const bool conflict = (reads && held_by_other(lock_fd, DENY_READ)) ||
                          (writes && held_by_other(lock_fd, DENY_WRITE)) ||
                          (deny_read && held_by_other(lock_fd, OPEN_READ)) ||
                          (deny_write && held_by_other(lock_fd, OPEN_WRITE));
    bool locked = !conflict;
    if (locked && reads) locked = take(lock_fd, OPEN_READ);
    if (locked && writes) locked = take(lock_fd, OPEN_WRITE);
    if (locked && deny_read) locked = take(lock_fd, DENY_READ);
    if (locked && deny_write) locked = take(lock_fd, DENY_WRITE);
    const bool taken_away = made_here && !same_file(lock_fd, path);
    ::flock(lock_fd, LOCK_UN);
    if (conflict || taken_away) return give_up(ERROR_SHARING_VIOLATION);
    if (!locked) return give_up(ERROR_NONE);  // no lock support: open without sharing
    return {lock_fd, ERROR_NONE};
}

void release_write_lock(int lock_fd) {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kMarkerBase + OPEN_WRITE;
    lock.l_len = 1;
    (void)::fcntl(lock_fd, F_OFD_SETLK, &lock);
}

Error remove_unless_held(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return error_from_errno(errno);
    if (!S_ISLNK(st.st_mode)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            // Under the same lock as the check and taking of sharing locks: a
            // creator either has its locks already (and this fails) or finds its
            // file gone.
            const bool serialised = ::flock(fd, LOCK_EX) == 0;
            const bool held = held_by_other(fd, DENY_WRITE);
            const bool still_there = same_file(fd, path);
            Error error = ERROR_NONE;
            if (held) {
                error = ERROR_SHARING_VIOLATION;
            } else if (!still_there) {
                error = ERROR_FILE_NOT_FOUND;
            } else if (::unlink(path.c_str()) != 0) {
                error = error_from_errno(errno);
            }
            if (serialised) ::flock(fd, LOCK_UN);
            ::close(fd);
            return error;
        }
    }
    if (::unlink(path.c_str()) != 0) return error_from_errno(errno);
    return ERROR_NONE;
}

bool write_denied_by_other(const std::string& path, bool except_own) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    // Asked through the open file description that holds our own locks, the
    // question sees only the locks of others.
    struct stat st;
    const int own = except_own && ::fstat(fd, &st) == 0 ? own_lock_descriptor(st) : -1;
    const bool denied = held_by_other(own >= 0 ? own : fd, DENY_WRITE);
    ::close(fd);
    return denied;
}

}  // namespace dos::host
