/*
 * Feeds the 16-bit register through the shared slicing loop, with tables worked out at compile
 * time.
 */
#include "common/crc16.h"

#include "common/crc_slicing.h"

namespace common {

namespace {
constexpr CrcSlices<uint16_t> SLICE = make_crc_slices(CRC16_TABLE);
}  // namespace

uint16_t crc16_update(uint16_t crc, const uint8_t* bytes, size_t count) {
    return crc_update_sliced(SLICE, crc, bytes, count);
}

}  // namespace common
