// DOS name rules: code page 437, upper-casing, 8.3 checks, wildcards, aliases, paths.
#include "dos/names.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace dos::names {
namespace {

// Glyphs of bytes 0x00 to 0x1F, indexed by the byte itself. Only cp437_to_unicode reads this
// table; the UTF-8 conversions leave those bytes as control characters.
constexpr uint16_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Code points of bytes 0x80 to 0xFF, indexed by the byte minus 0x80. unicode_to_cp437 searches the
// same table backwards, so a changed entry changes both directions and with them which host names
// can keep their DOS name.
constexpr uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};


// An alias base character from a host code point: '_' when DOS cannot hold it,
// 0 when it is dropped (blanks and dots).
uint8_t alias_char(uint32_t code_point) {
    if (code_point == ' ' || code_point == '.') return 0;
    const int c = unicode_to_cp437(code_point);
    if (c < 0 || (c < 0x80 && code_point != static_cast<uint32_t>(c))) return '_';
    // Upper-casing has to come before the check, because is_name_char refuses lower-case ASCII
    // letters and would turn each of them into '_'.
    const uint8_t up = upper_char(static_cast<uint8_t>(c));
    return is_name_char(up) ? up : '_';
}

// The limit counts characters written, not characters read, so dropped blanks and dots use up no
// room: "a b c" with a limit of 3 gives "ABC".
std::string alias_field(std::string_view host, size_t limit) {
    std::string out;
    size_t pos = 0;
    while (pos < host.size() && out.size() < limit) {
        uint32_t code_point;
        if (!decode_utf8(host, pos, code_point)) {
            // decode_utf8 leaves pos alone when it fails, so the bad byte is stepped over here;
            // otherwise the loop would never end.
            ++pos;
            out += '_';
            continue;
        }
        if (const uint8_t c = alias_char(code_point)) out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

uint32_t cp437_to_unicode(uint8_t c) {
    if (c < 0x20) return kLow[c];
    if (c == 0x7F) return 0x2302;
    if (c < 0x80) return c;
    return kHigh[c - 0x80];
}

// Returns -1 when the code page has no byte for the code point. ASCII, control codes included,
// maps to itself, and the glyphs that cp437_to_unicode gives for bytes below 0x20 and for 0x7F are
// not mapped back.
int unicode_to_cp437(uint32_t code_point) {
    if (code_point < 0x80) return static_cast<int>(code_point);
    for (int i = 0; i < 128; ++i) {
        if (kHigh[i] == code_point) return 0x80 + i;
    }
    return -1;
}

// Decodes one character at pos, which must be below text.size(). On success pos moves past the
// sequence; on failure it stays put and code_point may hold a partial value, so callers must test
// the result first.
bool decode_utf8(std::string_view text, size_t& pos, uint32_t& code_point) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t first = byte(pos);
    int extra;
    if (first < 0x80) {
        code_point = first;
        extra = 0;
    } else if ((first & 0xE0) == 0xC0) {
        code_point = first & 0x1F;
        extra = 1;
    } else if ((first & 0xF0) == 0xE0) {
        code_point = first & 0x0F;
        extra = 2;
    } else if ((first & 0xF8) == 0xF0) {
        code_point = first & 0x07;
        extra = 3;
    } else {
        return false;
    }
    // pos + extra is the index of the sequence's last byte, so a sequence cut off by the end of
    // the text is refused before anything past it is read.
    if (pos + extra >= text.size()) return false;
    for (int i = 1; i <= extra; ++i) {
        const uint8_t next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: for C3 A9 the lead byte leaves 0x03, and (0x03 <<
        // 6) | 0x29 gives 0xE9.
        code_point = (code_point << 6) | (next & 0x3F);
    }
    // Smallest code point allowed for each number of continuation bytes. It refuses overlong forms
    // such as C0 AF, which would otherwise decode to '/' (0x2F). Surrogates and values above
    // 0x10FFFF are refused as well.
    static constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (code_point < kMinimum[extra] || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return false;
    }
    pos += extra + 1;
    return true;
}

// Encodes without checking the code point. 0x2592 takes the three-byte branch and becomes E2 96
// 92.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string cp437_to_utf8(std::string_view dos) {
    std::string out;
    for (const char ch : dos) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            append_utf8(out, kHigh[c - 0x80]);
        }
    }
    return out;
}

// Strict conversion: one malformed or unmappable character fails the whole name, and out then
// holds only the part before it. assign_dos_names relies on this failure to send such a name to an
// alias.
bool utf8_to_cp437(std::string_view host, std::string& out) {
    out.clear();
    size_t pos = 0;
    while (pos < host.size()) {
        uint32_t code_point;
        if (!decode_utf8(host, pos, code_point)) return false;
        const int c = unicode_to_cp437(code_point);
        if (c < 0) return false;
        out += static_cast<char>(c);
    }
    return true;
}

// Lenient counterpart of utf8_to_cp437: it cannot fail, and puts one '?' for each undecodable byte
// or unmappable character. Different host names can therefore come out the same.
std::string utf8_to_cp437_shown(std::string_view host) {
    std::string out;
    size_t pos = 0;
    while (pos < host.size()) {
        uint32_t code_point;
        if (!decode_utf8(host, pos, code_point)) {
            ++pos;
            out += '?';
            continue;
        }
        const int c = unicode_to_cp437(code_point);
        out += c < 0 ? '?' : static_cast<char>(c);
    }
    return out;
}

// A letter counts as lower case only if upper_char changes it, so byte 0x81 makes a name explicit
// just as 'a' does, while 0x83, which has no capital in the code page, does not.
bool is_explicit_spelling(std::string_view name) {
    for (const char ch : name) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (upper_char(c) != c) return true;
    }
    return false;
}

uint8_t upper_char(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
    switch (c) {
        case 0x81: return 0x9A;  // u umlaut
        case 0x82: return 0x90;  // e acute
        case 0x84: return 0x8E;  // a umlaut
        case 0x86: return 0x8F;  // a ring
        case 0x87: return 0x80;  // c cedilla
        case 0x91: return 0x92;  // ae
        case 0x94: return 0x99;  // o umlaut
        case 0xA4: return 0xA5;  // n tilde
        default: return c;
    }
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(upper_char(static_cast<uint8_t>(ch)));
    return out;
}

// Expects a character that is already upper-cased: 'a' is refused, as are blank, dot, the
// wildcards and the path separators.
bool is_name_char(uint8_t c) {
    if (c >= 0x80) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    static constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
    return kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

// Splits at the first dot, so a second one falls into the extension and is refused there. "A.",
// ".TXT" and names with lower-case ASCII letters fail too; callers upper-case first.
bool is_valid_83(std::string_view name) {
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
    for (const char ch : base) {
        if (!is_name_char(static_cast<uint8_t>(ch))) return false;
    }
    for (const char ch : ext) {
        if (!is_name_char(static_cast<uint8_t>(ch))) return false;
    }
    return true;
}

bool has_wildcards(std::string_view name) {
    return name.find_first_of("?*") != std::string_view::npos;
}

// Lays a name or pattern out as eight base and three extension characters, blank-padded and
// upper-cased. "*.c" becomes eight '?', then "C" and two blanks. Characters beyond a field's width
// are dropped, and so is everything from a second dot on.
Fcb to_fcb(std::string_view text) {
    Fcb fcb;
    fcb.fill(' ');
    // Without this case the leading dot would end the base field at once and both names would come
    // out blank.
    if (text == "." || text == "..") {
        std::copy(text.begin(), text.end(), fcb.begin());
        return fcb;
    }
    size_t i = 0;
    const auto fill_field = [&](size_t start, size_t width) {
        size_t pos = 0;
        while (i < text.size() && text[i] != '.') {
            if (pos < width) {
                if (text[i] == '*') {
                    while (pos < width) fcb[start + pos++] = '?';
                } else {
                    fcb[start + pos++] = static_cast<char>(upper_char(static_cast<uint8_t>(text[i])));
                }
            }
            // Moves on even when the field is full, so the scan still reaches the dot that starts
            // the extension.
            ++i;
        }
    };
    fill_field(0, 8);
    if (i < text.size() && text[i] == '.') {
        ++i;
        fill_field(8, 3);
    }
    return fcb;
}

// '?' is a wildcard in the pattern only, and it also matches padding, so "A?" matches "A".
bool fcb_match(const Fcb& pattern, const Fcb& name) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '?') continue;
        if (upper_char(static_cast<uint8_t>(pattern[i])) != upper_char(static_cast<uint8_t>(name[i]))) {
            return false;
        }
    }
    return true;
}

// "*" alone leaves the extension blank and so matches only names without one; "*.*" matches every
// name.
bool wildcard_match(std::string_view pattern, std::string_view name83) {
    return fcb_match(to_fcb(pattern), to_fcb(name83));
}

std::string fcb_to_name(const Fcb& fcb) {
    std::string base(fcb.begin(), fcb.begin() + 8);
    std::string ext(fcb.begin() + 8, fcb.end());
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    if (!ext.empty()) base.append(1, '.').append(ext);
    return base;
}

// Results stand in the order of host_names. Names given earlier are kept, then valid 8.3 names are
// claimed, and only then are aliases numbered around both.
std::vector<std::string> assign_dos_names(const std::vector<std::string>& host_names, const GivenNames& given,
                                          const std::set<std::string>& alias_only) {
    std::vector<size_t> order(host_names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting indexes makes the outcome independent of the order the names arrive in. Of "README"
    // and "readme", the first sorts lower and keeps README; the other becomes README~1.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });

    std::vector<std::string> result(host_names.size());
    std::set<std::string> taken;
    // Every given name is reserved up front, even if its host file is not in the list, so no other
    // file can be handed it.
    for (const auto& [host, dos] : given) taken.insert(dos);
    std::vector<size_t> need_alias;
    for (const size_t index : order) {
        if (const auto kept = given.find(host_names[index]); kept != given.end()) {
            result[index] = kept->second;
            continue;
        }
        std::string dos;
        if (!alias_only.contains(host_names[index]) && utf8_to_cp437(host_names[index], dos)) {
            dos = upper(dos);
            // The insert comes last so that an invalid name is never reserved; it fails when the
            // name is already taken.
            if (is_valid_83(dos) && taken.insert(dos).second) {
                result[index] = dos;
                continue;
            }
        }
        // Aliases wait until the whole list has been seen, so a file really called LONGNA~1.TXT
        // keeps its name whatever its place in the order.
        need_alias.push_back(index);
    }
    for (const size_t index : need_alias) {
        std::string_view host = host_names[index];
        while (!host.empty() && host.front() == '.') host.remove_prefix(1);
        // The last dot starts the extension and earlier ones vanish in alias_field: "a.b.txt" gets
        // AB~1.TXT. Leading dots are already gone, so ".profile" yields a base, not an extension.
        const size_t dot = host.rfind('.');
        std::string base = alias_field(host.substr(0, dot), 8);
        const std::string ext =
            dot == std::string_view::npos ? std::string{} : alias_field(host.substr(dot + 1), 3);
        if (base.empty()) base.assign(1, '_');
        for (uint32_t n = 1;; ++n) {
            char tail[12];
            const int tail_length = std::snprintf(tail, sizeof tail, "~%u", static_cast<unsigned>(n));
            // The base shrinks as the number grows, keeping the whole within eight characters:
            // LONGNA~1, later LONGN~10.
            std::string name(base, 0, 8 - static_cast<size_t>(tail_length));
            name.append(tail, static_cast<size_t>(tail_length));
            if (!ext.empty()) name.append(1, '.').append(ext);
            if (taken.insert(name).second) {
                result[index] = name;
                break;
            }
        }
    }
    return result;
}

// "C:\DOS\A.TXT" gives drive 2, absolute, and the components DOS and A.TXT; "C:A.TXT" has the
// drive but is not absolute. Repeated separators add no empty components, and "." and ".." are
// passed through for the caller to handle.
PathParts split_path(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        const uint8_t letter = upper_char(static_cast<uint8_t>(path[0]));
        if (letter >= 'A' && letter <= 'Z') {
            parts.drive = letter - 'A';
            path.remove_prefix(2);
        }
    }
    const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
    parts.absolute = !path.empty() && is_separator(path.front());
    parts.trailing_separator = !path.empty() && is_separator(path.back());
    size_t start = 0;
    // Runs one step past the end so that the last component is stored without a closing separator.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            if (i > start) parts.components.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace dos::names
