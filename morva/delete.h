// The DEL and RD commands: copy the archive record by record, leaving out what is
// removed, and let the copy replace it.
#pragma once

#include <cstdint>

#include "morva/settings.h"

namespace morva {

// The buffer a run's copy of the kept records moves through.
struct DeleteState {
    uint8_t* copy_buffer = nullptr;
};

// Both select nothing when no file list is given (settings.match_all is off).
void delete_entries(const RunSettings& settings, const char* archive_path);
void remove_directories(const RunSettings& settings, const char* archive_path);

}  // namespace morva
