// Command line: argument splitting, options, archive name completion, usage text.
#pragma once

#include "morva/settings.h"

namespace morva {

void print_banner();
void print_usage();

// Upper-cases every argument in place and sorts it into the command word, the
// archive name, the file list and the options. Refuses more names or options than
// the tables hold.
void split_arguments(int argc, char** argv, RunSettings& settings);
// Applies the recorded options to the settings (error 5 on a refused one).
void apply_options(RunSettings& settings);
// Appends ".MRV" to a name without extension; asks before using another extension.
void complete_archive_name(RunSettings& settings);

// The directory part of a path: everything up to and including its last ":" or "\".
unsigned directory_part_length(const char* path);
// The characters that end the directory part of a name in MORVA (a "/" in a name
// has become "\" when the arguments were split).
inline constexpr const char* DIRECTORY_SEPARATORS = ":\\";

}  // namespace morva
