// The "V" command: the entries of the archive that the file specifications
// select, in columns, with totals.
#pragma once

namespace brenk {

struct RunState;

// Lists the selected entries of the old archive (opened by open_archive), or
// "No file(s) found.". Returns when done; the run then ends with exit code 0.
void list_entries(RunState& run);

}  // namespace brenk
