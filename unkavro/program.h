// The program from start-up to exit: banner, options, processor test, arguments
// and the loop over every archive the archive name matches.
#pragma once

#include <cstdint>

#include "unkavro/options.h"

namespace unkavro {

[[noreturn]] void run_program(int argc, char** argv);
// The loop over the matching archives; ends with exit code 9 or 11 through
// fatal_error when there is nothing to do.
struct RunState;
void run_archive_loop(const RunSettings& settings, RunState& run);

}  // namespace unkavro
