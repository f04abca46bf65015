// What the walk over the old archive hands to finish_archive.
#pragma once

#include <cstdint>

namespace brenk {

// The largest stamp written to the new archive in this run (0 before any).
uint32_t newest_stamp();
// The attributes the finished archive gets: archive, and those of the old one.
uint8_t archive_attributes();
// Copies the pending entry and every entry after it to the new archive.
void copy_remaining_entries();

}  // namespace brenk
