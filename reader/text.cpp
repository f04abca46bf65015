/*
 * Validates a whole name as UTF-8 before converting any of it, so the conversion loop can ignore
 * the decoder's result.
 */
#include "reader/text.h"

#include <cstdint>

#include "dos/names.h"

namespace dosarchivers {

namespace {

bool decode(const std::string& text, size_t& pos, uint32_t& code_point) {
    return dos::names::decode_utf8(text, pos, code_point);
}

}  // namespace

bool valid_utf8(const std::string& text) {
    uint32_t code_point;
    // The loop has no increment because decode moves pos; empty text counts as valid.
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
        // Output is one byte per character: a three-byte character with negative c becomes one
        // "?", not three.
        out.push_back(static_cast<char>(c < 0 ? '?' : c));
    }
    return out;
}

}  // namespace dosarchivers
