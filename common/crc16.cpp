#include "common/crc16.h"

namespace common {

uint16_t crc16_update(uint16_t crc, const uint8_t* bytes, size_t count) {
    for (; count > 0; --count) crc = crc16_step(crc, *bytes++);
    return crc;
}

}  // namespace common
