// Canonical code assignment shared by the block writer and the tests.
#include "morva/engine/stream_format.h"

namespace morva::engine {

void assign_codes(const uint8_t* lengths, uint32_t count, uint16_t* codes) {
    uint32_t value = 0;
    for (uint32_t length = MAX_CODE_LENGTH; length >= 1; --length) {
        for (uint32_t i = count; i-- > 0;) {
            if (lengths[i] != length) continue;
            codes[i] = static_cast<uint16_t>(value);
            value += 1u << (16 - length);
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        if (lengths[i] == 0) codes[i] = 0;
}

}  // namespace morva::engine
