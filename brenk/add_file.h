// Adding one file of the list to the new archive.
#pragma once

#include "brenk/file_list.h"

namespace brenk {

struct RunState;

// Merges the file into the archive: adds it, replaces the entry of the same
// name, or keeps the entry; prints the file's console line. nullptr (a
// repeated name) does nothing.
void add_one_file(RunState& run, FileListEntry* entry);

}  // namespace brenk
