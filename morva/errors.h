// The program's error numbers, the warning and fatal paths and the Y/N prompt.
//
// Every fatal condition ends the run inside fatal: it prints the message, removes
// the temporary archive and a file being extracted, and exits with the error
// number as exit code. Errors 18 and 19 are also warnings, which only print.
#pragma once

#include <cstdint>

namespace morva {

enum ErrorNumber : uint16_t {
    ERR_NONE = 0,
    ERR_BREAK = 1,
    ERR_HELP = 2,
    ERR_NO_COMMAND = 3,
    ERR_INVALID_COMMAND = 4,
    ERR_UNKNOWN_SWITCH = 5,
    ERR_NO_ARCHIVE = 6,
    ERR_NOT_CONFIRMED = 7,
    ERR_CREATE = 8,
    ERR_OPEN = 9,
    ERR_CLOSE = 10,
    ERR_SEEK = 11,
    ERR_READ = 12,
    ERR_WRITE = 13,
    ERR_DELETE = 14,
    ERR_RENAME = 15,
    ERR_MEMORY = 16,
    ERR_TOO_MANY_FILES = 17,
    ERR_FILE_NOT_FOUND = 18,
    ERR_DIRECTORY_NOT_FOUND = 19,
    ERR_NOT_MRV = 20,
    ERR_ARCHIVE_NOT_FOUND = 21,
    ERR_DAMAGED = 22,
    ERR_NAME_CLASH = 23,
    ERR_DISK_FULL = 24,
    // Limits of the command line and of the format that the table above has no
    // number for; each has its own message.
    ERR_TOO_MANY_NAMES = 25,
    ERR_TOO_MANY_OPTIONS = 26,
    ERR_BAD_DESTINATION = 27,
    ERR_NAME_TOO_LONG = 28,
    ERR_FILE_TOO_LARGE = 29,
    // A name on the command line that code page 437 cannot hold.
    ERR_NOT_CODE_PAGE_437 = 30,
    // Another run holds the temporary archive of the archive's directory.
    ERR_TEMPORARY_IN_USE = 31,
};

// The exit code of a test or extraction that ran to its end but in which entries
// failed (a CRC mismatch, an unknown type, a name not extracted). It is kept apart
// from the error numbers: nothing ended the run early, and the summary line of
// each archive says how many entries failed.
inline constexpr uint8_t EXIT_ENTRIES_FAILED = 40;
// Records that an entry failed; finish_run then ends with EXIT_ENTRIES_FAILED.
void note_failed_entry();

// Prints the message of a warning (errors 18 and 19) and returns.
void warn(uint16_t number);
// Prints the message of the error number (arg fills its "%s"), cleans up and
// exits with the number; the help numbers show the usage screen.
[[noreturn]] void fatal(uint16_t number, const char* arg = nullptr);

// Ends the run normally: releases the memory blocks, exit code 0 (or
// EXIT_ENTRIES_FAILED, or ERR_NOT_CONFIRMED after a question that the end of
// input answered "no").
[[noreturn]] void finish_run();

// 1 for yes, 0 for no; Ctrl-C at the prompt acts as a Ctrl-Break, the end of
// input answers no.
int ask_yes_no();

// The Ctrl-Break handler (installed at start-up): ignored while the run is
// ending, else it ends through fatal.
bool on_ctrl_break();

// Takes back the mark of an ending run that fatal sets, for a caller whose exit
// hook came back into the same run (tests).
void clear_break_state();

}  // namespace morva
