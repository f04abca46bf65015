// Adding one file of the list to the new archive.
#pragma once

#include <cstdint>

#include "brenk/file_list.h"

namespace brenk {

struct RunState;

// Where a test can hold an add: just before a file is read a second time. The
// program sets no hook; a test build does, to change the file there.
enum class RunPoint : uint8_t { SECOND_READING };
using RunPointHook = void (*)(RunPoint point);
void set_run_point_hook(RunPointHook hook);
void reach_run_point(RunPoint point);

// Merges the file into the archive: adds it, replaces the entry of the same
// name, or keeps the entry; prints the file's console line. nullptr (a
// repeated name) does nothing.
void add_one_file(RunState& run, FileListEntry* entry);

}  // namespace brenk
