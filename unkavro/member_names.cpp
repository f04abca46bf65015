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

// One character at pos of the name, by the layer's strict decoder.
bool decode(const uint8_t* text, uint16_t length, uint16_t& pos, uint32_t& code_point) {
    size_t at = pos;
    const bool decoded =
        dos::names::decode_utf8(std::string_view(reinterpret_cast<const char*>(text), length), at, code_point);
    pos = static_cast<uint16_t>(at);
    return decoded;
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
