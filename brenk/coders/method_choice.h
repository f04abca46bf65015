// The choice among the methods from the sizes the first pass measured.
//
// The smallest result wins. Storing wins every tie; the LZW method wins a tie
// with packing and with squeezing; packing wins a tie with squeezing.
#pragma once

#include <cstdint>

#include "brenk/coders/coders.h"

namespace brenk {

// A size that was not computed; it never wins.
inline constexpr std::uint32_t NO_SIZE = 0xFFFFFFFF;

struct MethodSizes {
    std::uint32_t file_length;
    std::uint32_t packed;    // NO_SIZE when not computed
    std::uint32_t lzw;       // crunched or squashed, width byte included
    std::uint32_t squeezed;  // NO_SIZE when not estimated
};

inline std::uint8_t choose_method(const MethodSizes& s, bool squashed) {
    if (s.file_length <= s.packed && s.file_length <= s.lzw && s.file_length <= s.squeezed) {
        return METHOD_STORED;
    }
    if (s.packed < s.lzw && s.packed <= s.squeezed) return METHOD_PACKED;
    if (s.lzw <= s.squeezed) return squashed ? METHOD_SQUASHED : METHOD_CRUNCHED;
    return METHOD_SQUEEZED;
}

}  // namespace brenk
