// DOS name rules, free of host calls: code page 437, upper-casing, 8.3 names,
// the wildcard match of the directory search, alias generation and path splitting.
//
// DOS names are code page 437 bytes; host names are UTF-8. A host name that is no
// valid 8.3 name once upper-cased (or that collides with another after upper-casing)
// is shown under an alias NAME~N.EXT; assign_dos_names decides this for a whole
// directory at once, from the set of host names and the names given before.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dos::names {

// Code page 437 byte to Unicode code point (0x00..0x1F and 0x7F as their graphic
// characters, as the screen shows them).
uint32_t cp437_to_unicode(uint8_t c);
// The code page 437 byte of a code point, or -1 when it has none.
int unicode_to_cp437(uint32_t code_point);
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, uint32_t code_point);
// Decodes one UTF-8 sequence at text[pos] and moves pos past it; false on a
// malformed one. Strict: an overlong form, a surrogate or a code point beyond
// U+10FFFF is malformed, so that no "/", "." or NUL can hide in a name.
bool decode_utf8(std::string_view text, size_t& pos, uint32_t& code_point);

// DOS bytes to a host name: bytes below 0x80 stay, the others become UTF-8.
std::string cp437_to_utf8(std::string_view dos);
// Host name to DOS bytes; false when the name is not valid UTF-8 or holds a
// character that code page 437 lacks.
bool utf8_to_cp437(std::string_view host, std::string& out);

// Upper case as DOS folds file names (ASCII letters and the accented letters that
// have an upper-case form in code page 437).
uint8_t upper_char(uint8_t c);
std::string upper(std::string_view text);

// Whether a name holds a lower-case letter. DOS upper-cases every name it is
// given, so such a name comes from the host's side (a member name of an archive
// made on Linux, say) and spells one host file exactly.
bool is_explicit_spelling(std::string_view name);

// Host text to code page 437 for showing it: each character the code page lacks
// (and each malformed byte) becomes "?".
std::string utf8_to_cp437_shown(std::string_view host);

// A byte DOS accepts in a file name (upper-case form).
bool is_name_char(uint8_t c);
// An upper-case 8.3 name: 1..8 name bytes, optionally "." and 1..3 extension bytes.
bool is_valid_83(std::string_view name);
// Whether a name or pattern holds "?" or "*".
bool has_wildcards(std::string_view name);

// The 11-byte directory form: name padded to 8, extension to 3 with blanks; in a
// pattern "*" fills the rest of its field with "?". "." and ".." keep their dots.
using Fcb = std::array<char, 11>;
Fcb to_fcb(std::string_view name_or_pattern);
// "?" matches any byte, a blank included; other bytes compare after upper-casing.
bool fcb_match(const Fcb& pattern, const Fcb& name);
bool wildcard_match(std::string_view pattern, std::string_view name83);
// The 8.3 display form of an 11-byte directory form ("README  TXT" -> "README.TXT").
std::string fcb_to_name(const Fcb& fcb);

// DOS names for the host names of one directory, in the same order. Valid 8.3 names
// keep their upper-case form; the others, and the later (in byte order of the host
// names) of names that collide after upper-casing, get NAME~N.EXT aliases.
//
// `given` holds the names handed out before (host name -> DOS name), those of
// host names that are gone included: a host name there keeps its name, and no
// other host name gets one of them, so a name once given goes on naming the same
// host file. A host name in `alias_only` gets an alias even when it would be a
// valid name once upper-cased.
using GivenNames = std::map<std::string, std::string>;
std::vector<std::string> assign_dos_names(const std::vector<std::string>& host_names, const GivenNames& given = {},
                                          const std::set<std::string>& alias_only = {});

// A DOS path taken apart. drive is 0 for A: .. 25 for Z:, -1 when none is given.
struct PathParts {
    int drive = -1;
    bool absolute = false;                 // starts with "\" or "/" after the drive
    std::vector<std::string> components;   // empty components dropped
    bool trailing_separator = false;       // ends in "\" or "/" (names a directory)
};
PathParts split_path(std::string_view path);

}  // namespace dos::names
