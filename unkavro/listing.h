// The listing of an archive (-v): heading, one line per selected member, totals.
#pragma once

#include "unkavro/options.h"

namespace unkavro {

void view_archive(const RunSettings& settings);

}  // namespace unkavro
