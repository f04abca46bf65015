// The DOS handle table: handles 0..2 are the host's standard descriptors, 3 and 4
// (AUX and PRN in DOS) stay unused, and files get the lowest free handle from 5 on.
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "dos/host.h"

namespace dos::host {
namespace {

std::array<OpenFile, kMaxHandles> table;
bool standard_ready = false;

void prepare_standard_handles() {
    // Runs once: after a program closes handle 1, its entry stays free and is not set up again
    // from the host descriptor.
    if (standard_ready) return;
    standard_ready = true;
    for (int fd = 0; fd < 3; ++fd) {
        OpenFile& entry = table[fd];
        entry.fd = fd;
        entry.owns_fd = false;
        entry.mode = fd == 0 ? ACCESS_READ : ACCESS_WRITE;
        entry.terminal = ::isatty(fd) == 1;
        struct stat st;
        if (entry.terminal) {
            entry.kind = Kind::Console;
        } else if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
            // /dev/null and other character devices redirected to us.
            entry.kind = Kind::Device;
        } else {
            // Pipes and sockets land here too, which is why read_file stops after one read on
            // handles below 3.
            entry.kind = Kind::File;
        }
    }
}

}  // namespace

OpenFile* lookup(Handle handle) {
    prepare_standard_handles();
    if (handle >= kMaxHandles || table[handle].kind == Kind::Free) return nullptr;
    return &table[handle];
}

Result<Handle> add_handle(const OpenFile& entry) {
    prepare_standard_handles();
    // Starting at 5 keeps a closed standard handle from being given to a file.
    for (Handle handle = 5; handle < kMaxHandles; ++handle) {
        if (table[handle].kind == Kind::Free) {
            table[handle] = entry;
            return {handle, ERROR_NONE};
        }
    }
    if (entry.owns_fd && entry.fd >= 0) ::close(entry.fd);
    if (entry.lock_fd >= 0) ::close(entry.lock_fd);
    return {0, ERROR_TOO_MANY_OPEN_FILES};
}

// Matches by device and inode, since the same file may be reached through different paths or
// links; the first open handle on it in table order answers.
int own_lock_descriptor(const struct stat& file) {
    for (Handle handle = 5; handle < kMaxHandles; ++handle) {
        const OpenFile& entry = table[handle];
        if (entry.kind != Kind::File || entry.fd < 0) continue;
        struct stat st;
        if (::fstat(entry.fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) {
            return entry.lock_fd >= 0 ? entry.lock_fd : entry.fd;
        }
    }
    return -1;
}

void close_all() {
    for (Handle handle = 0; handle < kMaxHandles; ++handle) {
        // Going through close_file, not a plain close, applies pending time stamps as well.
        if (table[handle].kind != Kind::Free) close_file(handle);
    }
}

}  // namespace dos::host
