// The listing of an archive (-v): heading, one line per selected member, totals.
#pragma once

#include "unkavro/options.h"

namespace unkavro {

struct RunState;
void view_archive(const RunSettings& settings, RunState& run);

}  // namespace unkavro
