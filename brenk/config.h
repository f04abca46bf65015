// The configuration file BRENK.CFG or VOMAR.CFG and its keywords.
#pragma once

#include <cstddef>
#include <string_view>

namespace brenk {

inline constexpr size_t NOT_FOUND = static_cast<size_t>(-1);

// Looks for the keyword in one left-to-right scan that never steps back: after
// a mismatch the keyword starts again at the next character, so a keyword
// right after a partial copy of its own start is missed. Returns the position
// just after the match, or NOT_FOUND.
size_t find_text(std::string_view line, std::string_view keyword);

struct RunOptions;
struct RunState;

// Reads the first configuration file found into the options.
void read_config(RunOptions& options, RunState& run);
// Applies one line (already upper case) of a configuration file.
void apply_config_line(RunOptions& options, RunState& run, std::string_view line);

}  // namespace brenk
