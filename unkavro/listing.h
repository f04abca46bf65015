// The listing of an archive (-v): heading, one line per selected member, totals.
#pragma once

namespace unkavro {

void view_archive();

}  // namespace unkavro
