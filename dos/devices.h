// Devices: the reserved names and device information.
//
// NUL, CON, PRN, AUX, LPT1..LPT4 and COM1..COM4 (with or without an extension, in any
// directory) name devices. NUL discards and reads as empty; CON is the terminal
// (standard input / output); the printer and serial names map to host paths through
// the settings DOS_PRN, DOS_LPT1.., DOS_AUX, DOS_COM1..; an unmapped one fails to
// open like a missing device.
#pragma once

#include <cstdint>

#include "dos/error.h"
#include "dos/files.h"

namespace dos {

// Device information word bits (interrupt 21h function 4400h).
enum : uint16_t {
    DEVINFO_IS_DEVICE = 0x0080,
    DEVINFO_RAW = 0x0020,       // binary mode (devices only)
    DEVINFO_IS_NUL = 0x0004,
    DEVINFO_IS_CONSOLE_OUT = 0x0002,
    DEVINFO_IS_CONSOLE_IN = 0x0001,
};

// True when the last component of the path is a reserved device name.
bool is_device_name(const char* path);

Result<uint16_t> get_device_info(Handle handle);
// Sets the raw bit of a device; for a file it is accepted and changes nothing.
Error set_device_info(Handle handle, uint16_t info);

}  // namespace dos
