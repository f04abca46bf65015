#include "reader/text.h"

#include <cstdint>

#include "dos/names.h"

namespace dosarchivers {

namespace {

// Decodes one character at pos; false on an invalid sequence.
bool decode(const std::string& text, size_t& pos, uint32_t& code_point) {
    const uint8_t lead = static_cast<uint8_t>(text[pos]);
    uint32_t extra;
    uint32_t minimum;
    if (lead < 0x80) {
        code_point = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, minimum = 0x80, code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, minimum = 0x800, code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, minimum = 0x10000, code_point = lead & 0x07;
    } else {
        return false;
    }
    if (text.size() - pos <= extra) return false;
    for (uint32_t i = 1; i <= extra; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[pos + i]);
        if ((c & 0xC0) != 0x80) return false;
        code_point = code_point << 6 | (c & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return false;
    pos += extra + 1;
    return true;
}

}  // namespace

bool valid_utf8(const std::string& text) {
    uint32_t code_point;
    for (size_t pos = 0; pos < text.size();) {
        if (!decode(text, pos, code_point)) return false;
    }
    return true;
}

std::string utf8_to_cp437_held(const std::string& text) {
    if (!valid_utf8(text)) return text;
    std::string out;
    uint32_t code_point = 0;
    for (size_t pos = 0; pos < text.size();) {
        (void)decode(text, pos, code_point);
        const int c = dos::names::unicode_to_cp437(code_point);
        out.push_back(static_cast<char>(c < 0 ? '?' : c));
    }
    return out;
}

}  // namespace dosarchivers
