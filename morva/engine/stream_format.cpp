// Canonical code assignment shared by the block writer and the tests.
#include "morva/engine/stream_format.h"

namespace morva::engine {

void assign_codes(const uint8_t* lengths, uint32_t count, uint16_t* codes) {
    // One pass to count the lengths, one to hand out the values: the codes of length l
    // start where those of length l + 1 end, and within a length the symbols are taken
    // from the highest down.
    uint32_t per_length[MAX_CODE_LENGTH + 1] = {};
    for (uint32_t i = 0; i < count; ++i) ++per_length[lengths[i]];
    uint32_t next_value[MAX_CODE_LENGTH + 1];
    uint32_t value = 0;
    for (uint32_t length = MAX_CODE_LENGTH; length >= 1; --length) {
        next_value[length] = value;
        value += per_length[length] << (16 - length);
    }
    next_value[0] = 0;
    for (uint32_t i = count; i-- > 0;) {
        const uint32_t length = lengths[i];
        codes[i] = static_cast<uint16_t>(next_value[length]);
        if (length != 0) next_value[length] += 1u << (16 - length);
    }
}

}  // namespace morva::engine
