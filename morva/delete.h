// The DEL and RD commands: copy the archive record by record, leaving out what is
// removed, and let the copy replace it.
#pragma once

namespace morva {

void delete_entries(const char* archive_path);
void remove_directories(const char* archive_path);
void delete_reset();

}  // namespace morva
