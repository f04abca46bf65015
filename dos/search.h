// Directory search (find first / find next) and volume labels.
//
// Normal files are always found; hidden, system and directory entries only when the
// attribute argument asks for them; the volume label only when ATTR_VOLUME is asked
// (and then only it). Names are matched with the 8.3 wildcard rules of DOS ("?" and
// "*" inside the 8-character name and 3-character extension), case-insensitively,
// and reported upper case in 8.3 form (long host names under their NAME~N.EXT alias).
#pragma once

#include <cstdint>

#include "dos/error.h"

namespace dos {

struct FindData {
    // Search state kept by the layer between find_first and find_next.
    uint32_t search_id = 0;
    // The DOS result fields.
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;  // 0xFFFFFFFF together with size_overflow for 4 GiB and more
    char name[13] = {};
    // The host file is 4 GiB or larger: its size cannot be expressed; callers refuse it.
    bool size_overflow = false;
};

// Returns ERROR_NONE with `out` filled, or ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND /
// ERROR_NO_MORE_FILES.
Error find_first(const char* spec, uint8_t attributes, FindData& out);
Error find_next(FindData& data);
// Ends a search early (find_next returning ERROR_NO_MORE_FILES ends it too).
void find_close(FindData& data);

// Volume labels of a drive (0 = current, 1 = A:, ...), kept by the layer in a small
// file in the drive's root directory.
Result<bool> get_volume_label(uint8_t drive, char label[12]);
Error delete_volume_label(uint8_t drive);
Error set_volume_label(uint8_t drive, const char* label);

}  // namespace dos
