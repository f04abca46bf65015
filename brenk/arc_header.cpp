// Byte layout of the ARC entry header.
#include "brenk/arc_header.h"

#include <cstring>

#include "common/endian.h"

namespace brenk {

namespace {
// Offsets within the body, which starts at the name field (header offset 2).
constexpr size_t AT_SIZE = 13;
constexpr size_t AT_DATE = 17;
constexpr size_t AT_TIME = 19;
constexpr size_t AT_CRC = 21;
constexpr size_t AT_LENGTH = 23;
}  // namespace

size_t header_body_size(uint8_t method) {
    if (method == METHOD_END) return 0;
    return method == METHOD_OLD_STORED ? OLD_HEADER_SIZE - 2 : HEADER_SIZE - 2;
}

void decode_header_body(uint8_t method, const uint8_t* body, EntryHeader& out) {
    std::memcpy(out.name, body, NAME_FIELD_SIZE);
    // Bytes after the zero stay as they were read; only a missing zero is mended.
    if (std::memchr(out.name, 0, MAX_NAME_LENGTH) == nullptr) out.name[MAX_NAME_LENGTH] = '\0';
    out.size = common::load_le32(body + AT_SIZE);
    out.stamp = make_stamp(common::load_le16(body + AT_DATE), common::load_le16(body + AT_TIME));
    out.crc = common::load_le16(body + AT_CRC);
    if (method == METHOD_OLD_STORED) {
        out.method_number = 2;
        out.length = out.size;
    } else {
        out.method_number = method;
        out.length = common::load_le32(body + AT_LENGTH);
    }
}

void encode_header(const EntryHeader& header, uint8_t out[HEADER_SIZE]) {
    out[0] = ARC_MARKER;
    out[1] = header.method_number;
    uint8_t* body = out + 2;
    std::memcpy(body, header.name, NAME_FIELD_SIZE);
    common::store_le32(body + AT_SIZE, header.size);
    common::store_le16(body + AT_DATE, stamp_date(header.stamp));
    common::store_le16(body + AT_TIME, stamp_time(header.stamp));
    common::store_le16(body + AT_CRC, header.crc);
    common::store_le32(body + AT_LENGTH, header.length);
}

void set_header_name(EntryHeader& header, const char* name) {
    std::memset(header.name, '^', NAME_FIELD_SIZE);
    const size_t length = strnlen(name, MAX_NAME_LENGTH);
    std::memcpy(header.name, name, length);
    header.name[length] = '\0';
}

}  // namespace brenk
