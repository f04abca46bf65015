// The list and info commands, and the archive date line they share with test and
// extract.
#pragma once

#include "morva/settings.h"

namespace morva {

void list_archive(const RunSettings& settings, const char* archive_path);
void archive_info(const char* archive_path);
// Prints the date, time and format version of the open archive.
void print_archive_date();

}  // namespace morva
