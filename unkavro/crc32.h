// The CRC-32 of the ZIP format over whole output blocks, in the form the processor
// test chose at start-up. Both forms give the same register.
#pragma once

#include <cstdint>

#include "common/crc32.h"

namespace unkavro {

using common::CRC32_TABLE;
using common::crc32_step;

// The form is chosen once at start-up (RunSettings::crc_wide_form): eight bytes per
// step with 32-bit registers, or the register kept in two 16-bit halves as a
// processor without them does.
uint32_t crc32_add_block(bool wide_form, uint32_t crc, const uint8_t* bytes, uint32_t count);

}  // namespace unkavro
