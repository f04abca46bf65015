// The "D" command.
#pragma once

namespace brenk {

struct RunState;

// Copies every entry of the old archive to the new one except those the file
// specifications select, which are announced and dropped with their comments.
// finish_archive follows.
void delete_selected(RunState& run);

}  // namespace brenk
