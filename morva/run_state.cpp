// Making and ending the record of a run.
#include "morva/run_state.h"

#include "dos/files.h"

namespace morva {

namespace detail {
RunState* current_run = nullptr;
}  // namespace detail

RunState::RunState() : previous_(detail::current_run) { detail::current_run = this; }

RunState::~RunState() {
    if (reader.open) dos::close_file(reader.handle);
    reader.open = false;
    // The temporary archive and a file being extracted go with their members.
    free_all_blocks();
    detail::current_run = previous_;
}

}  // namespace morva
