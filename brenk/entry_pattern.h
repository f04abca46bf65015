// Name matching for the commands that work on archive entries ("V", "D", "C").
//
// The matcher is the program's own, not the DOS directory search: a name and a
// pattern are compared part by part (base name, dot, extension). After an
// asterisk only asterisks and question marks may follow within a part, and an
// asterisk in the extension ends the comparison there.
#pragma once

namespace brenk {

// Whether an archive entry's name matches a pattern of the command line, by
// the rules above. Pattern and name in upper case.
bool matches_entry_pattern(const char* pattern, const char* name);

struct RunState;

// Whether the name of the old archive's entry just read matches any file
// specification of the command line (upper-cased). A specification with a
// drive or directory never matches.
bool entry_selected(const RunState& run);

}  // namespace brenk
