// Member selection: whether the file specifications pick a member, with the
// wildcard matcher of the program (8.3 style, "/" an ordinary character).
#pragma once

#include <string_view>

#include "unkavro/zip_directory.h"

namespace unkavro {

// Specification (upper case, no NUL) against a name (upper case, given length).
bool match_spec(std::string_view spec, std::string_view name);
bool select_entry(const ZipEntry& entry);

}  // namespace unkavro
