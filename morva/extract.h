// The test and extract commands (to files, or to the screen).
#pragma once

#include "morva/settings.h"

namespace morva {

// extract_mode of the settings: MODE_TEST, MODE_FILES or MODE_SCREEN.
void extract_archive(const RunSettings& settings, const char* archive_path);

}  // namespace morva
