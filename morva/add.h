// The create and add commands.
#pragma once

#include <cstdint>

#include "morva/settings.h"

namespace morva {

void create_archive(const RunSettings& settings, const char* archive_path);
void add_to_archive(const RunSettings& settings, const char* archive_path);

// Prints the two sizes ("%6lu", or kilobytes with "%5luk" above 999,999) joined by
// " =>"; returns the number of characters printed.
unsigned format_sizes(uint32_t a, uint32_t b);

void add_reset();

}  // namespace morva
