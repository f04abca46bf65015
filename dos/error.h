// DOS error codes as the services of this layer return them.
//
// Every service reports failure as one of these values (never by throwing), the way
// interrupt 21h sets the carry flag and puts a code in AX.
#pragma once

#include <cstdint>

namespace dos {

enum Error : uint16_t {
    ERROR_NONE = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_BLOCK = 9,
    ERROR_INVALID_ACCESS = 12,
    ERROR_INVALID_DRIVE = 15,
    ERROR_CURRENT_DIRECTORY = 16,
    ERROR_NOT_SAME_DEVICE = 17,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_GENERAL_FAILURE = 31,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_LOCK_VIOLATION = 33,
    ERROR_DISK_FULL = 39,  // not returned by writes: a full disk shows as a short count
    ERROR_FILE_EXISTS = 80,
    ERROR_CANNOT_MAKE = 82,
    ERROR_BROKEN_PIPE = 109,  // writes only: the reader of a pipe has closed it
};

// A value together with the DOS error that came with it. `error` is ERROR_NONE on
// success; on failure `value` is 0.
template <typename T>
struct Result {
    T value{};
    Error error = ERROR_NONE;
    bool ok() const { return error == ERROR_NONE; }
};

}  // namespace dos
