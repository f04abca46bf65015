/*
 * Feeds the 32-bit register through the shared slicing loop; its tables are constants, needing no
 * set-up call.
 */
#include "common/crc32.h"

#include "common/crc_slicing.h"

namespace common {

namespace {
constexpr CrcSlices<uint32_t> SLICE = make_crc_slices(CRC32_TABLE);
}  // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count) {
    return crc_update_sliced(SLICE, crc, bytes, count);
}

}  // namespace common
