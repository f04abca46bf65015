// Names between UTF-8 and code page 437, as the readers hold them.
#pragma once

#include <string>

namespace dosarchivers {

// Whether the bytes are strict UTF-8 (no overlong form, no surrogate, nothing past
// U+10FFFF), so that no "/", "." or NUL can hide in them.
bool valid_utf8(const std::string& text);
// A UTF-8 name as the programs hold it: in code page 437, "?" for each character
// the code page lacks. A name that is no valid UTF-8 keeps its bytes.
std::string utf8_to_cp437_held(const std::string& text);

}  // namespace dosarchivers
