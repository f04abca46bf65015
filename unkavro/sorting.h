// The seven orders of the members and the quicksort over the EntryTable slots.
#pragma once

#include "unkavro/options.h"
#include "unkavro/zip_directory.h"

namespace unkavro {

// The sign of x - y under one key; ascending and unsigned.
using Comparator = int (*)(const ZipEntry& x, const ZipEntry& y);
Comparator comparator_for(SortKey key);

// Sorts the slots [first, end). The slot at `end` must hold an entry that no entry
// of the range exceeds (the sentinel for the whole table); only pointers move.
void sort_entries(ZipEntry** first, ZipEntry** end, Comparator compare);

// The savings key in whole 256ths.
uint32_t savings_key(const ZipEntry& entry);

}  // namespace unkavro
