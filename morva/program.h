// The whole run of the program, from the banner to the exit code.
#pragma once

namespace morva {

// Runs the command line; ends the process (through fatal or finish_run).
[[noreturn]] void run_program(int argc, char** argv);

// Runs one reading command (list, info or test) on an archive file without the
// command line, in a run of its own; returns to the caller after a normal end.
void run_reading_command(char command, const char* archive_path);

}  // namespace morva
