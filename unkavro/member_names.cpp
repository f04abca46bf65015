// UTF-8 member names to code page 437. The decoder is strict: an overlong form,
// a surrogate or a code point beyond U+10FFFF makes the name invalid, so that no
// "/", "." or NUL can reach a path in disguise.
#include "unkavro/member_names.h"

#include "dos/names.h"

namespace unkavro {

namespace {

constexpr uint16_t UTF8_NAME_FLAG = 0x0800;  // general-purpose flag bit 11

// Hosts of "version made by" whose names are in a DOS code page: MS-DOS and
// OS/2 FAT, Atari ST, OS/2 HPFS, Windows NTFS and VFAT.
bool code_page_host(uint8_t host) { return host == 0 || host == 5 || host == 6 || host == 10 || host == 14; }

// Decodes one character at `pos`; false on an invalid sequence.
bool decode(const uint8_t* text, uint16_t length, uint16_t& pos, uint32_t& code_point) {
    const uint8_t lead = text[pos];
    uint32_t extra;
    uint32_t minimum;
    if (lead < 0x80) {
        code_point = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        minimum = 0x80;
        code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        minimum = 0x800;
        code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        minimum = 0x10000;
        code_point = lead & 0x07;
    } else {
        return false;
    }
    if (static_cast<uint32_t>(length - pos) <= extra) return false;
    for (uint32_t i = 1; i <= extra; ++i) {
        const uint8_t c = text[pos + i];
        if ((c & 0xC0) != 0x80) return false;
        code_point = code_point << 6 | (c & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return false;
    pos = static_cast<uint16_t>(pos + extra + 1);
    return true;
}

}  // namespace

bool name_is_utf8(uint16_t version_made_by, uint16_t flags) {
    return (flags & UTF8_NAME_FLAG) != 0 || !code_page_host(static_cast<uint8_t>(version_made_by >> 8));
}

ConvertedName convert_utf8_name(uint8_t* name, uint16_t length) {
    // Validate first: an invalid name keeps every byte.
    for (uint16_t pos = 0; pos < length;) {
        uint32_t code_point;
        if (!decode(name, length, pos, code_point)) return {length, false};
    }
    ConvertedName result{0, false};
    for (uint16_t pos = 0; pos < length;) {
        uint32_t code_point = 0;
        (void)decode(name, length, pos, code_point);
        const int c = dos::names::unicode_to_cp437(code_point);
        if (c < 0) result.lossy = true;
        name[result.length++] = static_cast<uint8_t>(c < 0 ? '?' : c);
    }
    return result;
}

}  // namespace unkavro
