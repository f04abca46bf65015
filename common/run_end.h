// The end of a run, the same in every program.
//
// Every exit of a program goes through end_run: a run that would end with 0 but
// whose console output was lost (a full disk behind standard output) ends with
// the program's own code for that instead, then the exit hook sees the code, and
// the process ends with every handle closed. A test or fuzz target sets the hook
// and throws from it to take the run back instead of ending the process.
//
// A Ctrl-Break is handled by one skeleton: while the program says the run is in a
// part that must run to its end (its clean-up, the replacement of an archive) the
// break is ignored; otherwise every unfinished output file is removed and the run
// ends through the program's fatal path, which prints the program's message and
// ends with its exit code.
#pragma once

#include <cstdint>

namespace common {

struct JsonListing;

// Sees the exit code of every run before the process ends; nullptr restores the
// plain end. A hook that returns lets the process end.
using ExitHook = void (*)(uint8_t exit_code);
void set_exit_hook(ExitHook hook);

// The code the hook sees when a run ends because the reader of its output has
// gone: the status a shell shows for a process ended by SIGPIPE.
inline constexpr uint8_t EXIT_OUTPUT_CLOSED = 141;

// The document of a "--json" run, kept in the run's own record: end_run writes it
// on standard output with the run's exit code, whatever path ended the run (the
// console writes messages to standard error meanwhile). nullptr: none. Only the
// end of the run reads the pointer, as the break handler reads its own.
void set_run_document(const JsonListing* document);

// Ends the run with exit_code, or with lost_output_code when exit_code is 0 and
// console output was lost.
[[noreturn]] void end_run(uint8_t exit_code, uint8_t lost_output_code);

// Ends a run whose reader of the console pipe has gone: removes the unfinished
// output files and ends quietly by SIGPIPE.
[[noreturn]] void end_run_for_closed_output();

// A program's fatal path for a Ctrl-Break: prints what the program prints, cleans
// up what only the program knows of and ends the run; it never returns.
using BreakEnd = void (*)();

// The body of every program's Ctrl-Break handler (dos::set_break_handler): true
// (go on) when ignore_now, else removes every unfinished output file and calls
// end_by_break.
bool handle_break(bool ignore_now, BreakEnd end_by_break);

}  // namespace common
