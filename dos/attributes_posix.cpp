// DOS attributes on the host: read-only is the owner's write permission; hidden,
// system and archive live in the user.DOSATTRIB extended attribute as the text
// "0x%x" (the form Samba reads and writes). Where the file system keeps no extended
// attributes they read as clear, clear and set, and setting them does nothing.
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/host.h"

namespace dos::host {
namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";
constexpr uint8_t kKeptBits = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;

// DOS_XATTRS=off makes the layer behave as on a file system without them.
bool xattrs_enabled() {
    const char* setting = std::getenv("DOS_XATTRS");
    return setting == nullptr || std::strcmp(setting, "off") != 0;
}

// The kept bits from the attribute's value, or -1 when it is absent or unreadable.
int read_kept_bits(const std::string& path) {
    if (!xattrs_enabled()) return -1;
    char value[64];
    const ssize_t length = ::getxattr(path.c_str(), kAttributeName, value, sizeof value - 1);
    if (length <= 0) return -1;
    value[length] = '\0';
    char* end = nullptr;
    const unsigned long bits = std::strtoul(value, &end, 0);
    if (end == value) return -1;
    return static_cast<int>(bits & kKeptBits);
}

}  // namespace

bool xattrs_supported(const std::string& path) {
    if (!xattrs_enabled()) return false;
    char value[8];
    if (::getxattr(path.c_str(), kAttributeName, value, sizeof value) >= 0) return true;
    return errno != ENOTSUP;
}

uint8_t read_attributes(const std::string& path, const struct stat& st) {
    const bool directory = S_ISDIR(st.st_mode);
    uint8_t attributes = directory ? ATTR_DIRECTORY : 0;
    if ((st.st_mode & S_IWUSR) == 0) attributes |= ATTR_READ_ONLY;
    const int kept = read_kept_bits(path);
    if (kept >= 0) {
        attributes |= static_cast<uint8_t>(kept);
    } else if (!directory) {
        attributes |= ATTR_ARCHIVE;
    }
    return attributes;
}

Error write_attributes(const std::string& path, uint8_t attributes) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return error_from_errno(errno);
    const mode_t old_mode = st.st_mode & 07777;
    const mode_t new_mode = (attributes & ATTR_READ_ONLY)
                                ? old_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)
                                : old_mode | S_IWUSR;
    // The extended attribute needs write permission, so it is written while the file
    // is writable: after making it writable, before making it read-only.
    const bool becomes_writable = (new_mode & S_IWUSR) != 0;
    if (becomes_writable && new_mode != old_mode && ::chmod(path.c_str(), new_mode) != 0) {
        return error_from_errno(errno);
    }
    if (xattrs_enabled()) {
        char value[16];
        std::snprintf(value, sizeof value, "0x%x", static_cast<unsigned>(attributes & kKeptBits));
        if (::setxattr(path.c_str(), kAttributeName, value, std::strlen(value), 0) != 0 &&
            errno != ENOTSUP && errno != EPERM && errno != EACCES) {
            return error_from_errno(errno);
        }
    }
    if (!becomes_writable && new_mode != old_mode && ::chmod(path.c_str(), new_mode) != 0) {
        return error_from_errno(errno);
    }
    return ERROR_NONE;
}

}  // namespace dos::host
