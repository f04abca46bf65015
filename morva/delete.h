// The DEL and RD commands: copy the archive record by record, leaving out what is
// removed, and let the copy replace it.
#pragma once

#include "morva/settings.h"

namespace morva {

// Both select nothing when no file list is given (settings.match_all is off).
void delete_entries(const RunSettings& settings, const char* archive_path);
void remove_directories(const RunSettings& settings, const char* archive_path);
void delete_reset();

}  // namespace morva
