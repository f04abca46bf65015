// The "More:" pager of the listing (suffix "M" of "V").
#pragma once

#include <cstdint>

namespace brenk {

// Lines written since the last prompt; 1 at the start of a run.
extern uint8_t list_line_count;

// Ends a listing line with CR LF and, when paging, stops every screen with the
// "More:" prompt. True when the user pressed Esc to stop the listing.
bool end_list_line();

}  // namespace brenk
