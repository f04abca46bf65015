// The "D" command: every entry is copied but the selected ones, which go
// without asking, comment and all.
#include "brenk/delete.h"

#include <cstring>

#include "brenk/archive.h"
#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "brenk/entry_pattern.h"

namespace brenk {

void delete_selected(RunState& run) {
    const EntryHeader& old_header = run.walk.old_header;
    while (arc_read_header(run)) {
        if (entry_selected(run)) {
            put_text(text::DELETING);
            put_name(std::string_view(old_header.name, strnlen(old_header.name, MAX_NAME_LENGTH)));
            put_line_end();
            arc_skip_data(run);
        } else {
            arc_copy_entry(run);
        }
    }
}

}  // namespace brenk
