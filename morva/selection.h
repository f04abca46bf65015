// Which archive entries the file specifications of the command line select.
#pragma once

#include "morva/settings.h"

namespace morva {

// 1 when the candidate (an entry name, or its path in the archive) matches the
// file specification: "?" matches one character or the end,
// "*" one or more characters but never a backslash, a pattern "." also the end of
// a name without extension.
int match_entry_spec(const char* candidate, const char* pattern);

// A specification without a backslash matches the entry name in every directory;
// one with a backslash matches the entry's full path in the archive.
bool is_selected(const RunSettings& settings, const char* directory_path, const char* name);

// Whether an entry name read from an archive may be written to disk: a plain DOS
// name (1-8 characters, optionally "." and 1-3 more) of characters a DOS name can
// hold, and no device name. Paths, drives, "." and ".." are refused.
bool is_safe_entry_name(const char* name);

}  // namespace morva
