// Member selection: whether the file patterns pick a member, with the
// wildcard matcher of the program (8.3 style, "/" an ordinary character).
#pragma once

#include <string_view>

#include "unkavro/options.h"
#include "unkavro/zip_directory.h"

namespace unkavro {

// A pattern of the command line (upper case, no NUL) against a member name (upper case, given length).
bool match_member_pattern(std::string_view pattern, std::string_view name);
bool select_entry(const RunSettings& settings, const ZipEntry& entry);

}  // namespace unkavro
