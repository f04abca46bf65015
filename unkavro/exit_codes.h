// The exit codes of UNKAVRO, as its help screen lists them.
#pragma once

#include <cstdint>

namespace unkavro {

inline constexpr uint8_t EXIT_DONE = 0;
// A warning was printed (or a question answered by the end of input), or a
// Ctrl-Break ended the run.
inline constexpr uint8_t EXIT_WARNING = 1;
// No memory for the list of names from the command line.
inline constexpr uint8_t EXIT_NO_MEMORY_FOR_NAMES = 4;
// No memory for the archive's directory.
inline constexpr uint8_t EXIT_NO_MEMORY_FOR_DIRECTORY = 8;
// No archive matched, a list file could not be opened, or a name is too long or
// not in code page 437.
inline constexpr uint8_t EXIT_NOT_FOUND = 9;
inline constexpr uint8_t EXIT_HELP_SHOWN = 10;
// Nothing was listed, tested or extracted.
inline constexpr uint8_t EXIT_NOTHING_DONE = 11;
// A member file could not be written whole, or console output was lost.
inline constexpr uint8_t EXIT_DISK_FULL = 50;

}  // namespace unkavro
