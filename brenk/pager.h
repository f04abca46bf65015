// The "More:" pager of the listing (suffix "M" of "V").
#pragma once

#include <cstdint>

namespace brenk {

struct RunState;

// Ends a listing line with CR LF and, when paging, stops every screen with the
// "More:" prompt. True when the user pressed Esc to stop the listing.
bool end_list_line(RunState& run);

}  // namespace brenk
