// Member names as the program holds them: code page 437, the character set of
// the DOS systems that made the archives it was written for.
//
// Archives made elsewhere hold their names in UTF-8: those that say so with
// general-purpose flag bit 11, and those made on a host that has no code page
// (today's zip on Unix stores the name's bytes as they are and sets no flag).
// Such a name is converted once, when the directory is read, so that matching,
// sorting, the screen and the host file all see the same characters.
#pragma once

#include <cstdint>

namespace unkavro {

// Whether a member's name is stored in UTF-8, from its "version made by" and
// general-purpose flags.
bool name_is_utf8(uint16_t version_made_by, uint16_t flags);

struct ConvertedName {
    uint16_t length;  // of the name in code page 437
    bool lossy;       // characters that code page 437 lacks stand as "?"
};

// Converts a UTF-8 name to code page 437 in place (it never grows). A name that
// is not valid UTF-8 is left as it is, taken as code page 437 after all.
ConvertedName convert_utf8_name(uint8_t* name, uint16_t length);

}  // namespace unkavro
