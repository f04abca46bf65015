// The start-up sequence of a run and the dispatch of its command.
#pragma once

namespace brenk {

[[noreturn]] void run_program(int argc, char** argv);

}  // namespace brenk
