// The reserved device names and device information.
//
// NUL discards what is written and reads as empty; CON is the terminal (reads from
// standard input, writes to standard output); PRN, AUX, LPTn and COMn open the host
// path named by DOS_PRN, DOS_AUX, DOS_LPTn, DOS_COMn (PRN falls back to DOS_LPT1 and
// AUX to DOS_COM1, as PRN is LPT1 and AUX is COM1 in DOS).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos/devices.h"
#include "dos/host.h"
#include "dos/names.h"
#include "dos/system.h"

namespace dos {
namespace {

// The upper-case device name of a path's last component ("" when it is none).
std::string device_of(const char* path) {
    const names::PathParts parts = names::split_path(path ? path : "");
    if (parts.components.empty() || parts.trailing_separator) return {};
    std::string name = names::upper(parts.components.back());
    if (!name.empty() && name.back() == ':') name.pop_back();
    name = name.substr(0, name.find('.'));
    static constexpr const char* kDevices[] = {"NUL",  "CON",  "PRN",  "AUX",  "LPT1", "LPT2", "LPT3",
                                               "LPT4", "COM1", "COM2", "COM3", "COM4"};
    for (const char* device : kDevices) {
        if (name == device) return name;
    }
    return {};
}

const char* device_setting(const std::string& device) {
    const auto setting = [](const std::string& name) -> const char* {
        const char* value = std::getenv(("DOS_" + name).c_str());
        return value != nullptr && *value != '\0' ? value : nullptr;
    };
    if (const char* value = setting(device)) return value;
    if (device == "PRN") return setting("LPT1");
    if (device == "AUX") return setting("COM1");
    return nullptr;
}

}  // namespace

bool is_device_name(const char* path) { return !device_of(path).empty(); }

namespace host {

Result<Handle> open_device(const char* path, uint8_t mode) {
    const std::string device = device_of(path);
    OpenFile entry;
    entry.mode = mode;
    if (device == "NUL") {
        entry.kind = Kind::Nul;
        return add_handle(entry);
    }
    if (device == "CON") {
        entry.kind = Kind::Console;
        entry.fd = STDOUT_FILENO;
        entry.terminal = ::isatty(STDOUT_FILENO) == 1;
        return add_handle(entry);
    }
    const char* target = device_setting(device);
    if (target == nullptr) return {0, ERROR_FILE_NOT_FOUND};
    const uint8_t access = mode & 0x07;
    const int flags = access == ACCESS_READ ? O_RDONLY
                      : access == ACCESS_WRITE ? O_WRONLY | O_CREAT | O_APPEND
                                               : O_RDWR | O_CREAT | O_APPEND;
    const int fd = ::open(target, flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return {0, error_from_errno(errno)};
    entry.kind = Kind::Device;
    entry.fd = fd;
    entry.owns_fd = true;
    entry.terminal = ::isatty(fd) == 1;
    return add_handle(entry);
}

}  // namespace host

Result<uint16_t> get_device_info(Handle handle) {
    check_break();
    const host::OpenFile* file = host::lookup(handle);
    if (file == nullptr) return {0, ERROR_INVALID_HANDLE};
    const uint16_t raw = file->raw ? DEVINFO_RAW : 0;
    switch (file->kind) {
        case host::Kind::Nul: return {static_cast<uint16_t>(DEVINFO_IS_DEVICE | DEVINFO_IS_NUL | raw), ERROR_NONE};
        case host::Kind::Console:
            return {static_cast<uint16_t>(DEVINFO_IS_DEVICE | DEVINFO_IS_CONSOLE_IN | DEVINFO_IS_CONSOLE_OUT | raw),
                    ERROR_NONE};
        case host::Kind::Device: return {static_cast<uint16_t>(DEVINFO_IS_DEVICE | raw), ERROR_NONE};
        default:
            // A file: its drive (C:) and bit 6 while nothing has been written.
            return {static_cast<uint16_t>(host::kCurrentDrive | (file->written ? 0 : 0x40)), ERROR_NONE};
    }
}

Error set_device_info(Handle handle, uint16_t info) {
    check_break();
    host::OpenFile* file = host::lookup(handle);
    if (file == nullptr) return ERROR_INVALID_HANDLE;
    if (file->kind == host::Kind::Nul || file->kind == host::Kind::Console || file->kind == host::Kind::Device) {
        file->raw = (info & DEVINFO_RAW) != 0;
    }
    return ERROR_NONE;
}

}  // namespace dos
