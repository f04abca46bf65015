// System services: version, switch character, country information, memory,
// environment, the Ctrl-Break handler and the processor test.
#pragma once

#include <cstdint>

namespace dos {

struct Version {
    uint8_t major, minor;
};
Version get_version();  // 6.22

// "/" unless the setting DOS_SWITCHAR says "-".
char switch_char();

enum DateFormat : uint8_t { DATE_MDY = 0, DATE_DMY = 1, DATE_YMD = 2 };
struct CountryInfo {
    DateFormat date_format;
    char date_separator;
    char time_separator;
    char thousands_separator;
    char decimal_separator;
};
CountryInfo get_country_info();

// Memory in paragraphs of 16 bytes from a pool the size of DOS conventional memory
// (setting DOS_MEMORY_KB). Blocks are 16-byte aligned and zero-filled.
void* allocate_paragraphs(uint32_t paragraphs);
void free_paragraphs(void* block);
// The largest block allocate_paragraphs would give now, in paragraphs.
uint32_t largest_free_paragraphs();

// The command tail. DOS hands a program its arguments in code page 437; the host
// hands them over in the locale's encoding. In a UTF-8 locale every argument from
// argv[1] on is converted in place (code page 437 never takes more bytes); in any
// other locale the bytes are taken as they are. Returns 0 when every argument was
// converted, else the index of the first one that code page 437 cannot hold; that
// argument is left in a form fit for a message, with "?" for each character the
// code page lacks, and the program is expected to refuse the run.
int take_arguments(int argc, char** argv);

// The environment (the host's): the value or nullptr.
const char* get_environment(const char* name);

// The Ctrl-Break handler. SIGINT, SIGTERM and SIGHUP set a flag that the layer turns
// into a call of the handler at the next DOS call, as DOS does. The handler returns
// true to continue the interrupted call, false to end the program with exit code 1
// (it may also end the program itself). With no handler installed the layer writes
// "^C" and a line end and ends the program with exit code 1.
using BreakHandler = bool (*)();
void set_break_handler(BreakHandler handler);
// Runs a pending Ctrl-Break now; every service calls it on entry.
void check_break();
// Raises a Ctrl-Break as if the key had been pressed (used at end of input).
void raise_break();

// The processor test: this layer always reports a processor with 32-bit registers.
bool processor_has_32bit_registers();

// The number of processors this process may run on (at least 1).
unsigned processor_count();

// Ends the program with the exit code, closing every handle.
[[noreturn]] void terminate(uint8_t exit_code);

// Ends the program the way Linux programs end when the reader of their output
// has gone: closing every handle, then by the signal SIGPIPE, with no message.
[[noreturn]] void terminate_for_closed_output();

}  // namespace dos
