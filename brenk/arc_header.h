// The entry header of an ARC archive, as it lies on disk and in memory.
//
// On disk a header is the marker 0x1A, the method byte and then, unless the
// method is 0 (the end of the archive), a 13-byte name field, the compressed
// size, the DOS date and time, the CRC-16 and the uncompressed length, all
// little-endian. The oldest stored form (method 1) has no length field: it is
// read as a stored entry (method 2) whose length is its size, and written back
// in the long form, so everything this program writes uses the 29-byte header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brenk {

inline constexpr uint8_t ARC_MARKER = 0x1A;
inline constexpr uint8_t METHOD_END = 0;
inline constexpr uint8_t METHOD_OLD_STORED = 1;
inline constexpr size_t NAME_FIELD_SIZE = 13;
inline constexpr size_t MAX_NAME_LENGTH = 12;
// Marker, method and the 27 bytes from the name to the length.
inline constexpr size_t HEADER_SIZE = 29;
inline constexpr size_t OLD_HEADER_SIZE = 25;
// Bytes other than a marker that the reader passes over in front of a header.
inline constexpr size_t MAX_SKIPPED_BYTES = 128;

struct EntryHeader {
    uint8_t method_number = 0;
    char name[NAME_FIELD_SIZE] = {};  // zero-terminated within its 13 bytes
    uint32_t size = 0;                // data bytes that follow the header
    uint32_t stamp = 0;               // DOS date in the high half, time in the low half
    uint16_t crc = 0;                 // CRC-16 of the uncompressed data
    uint32_t length = 0;              // uncompressed length
};

// The stamp puts the date above the time, so two stamps compare as numbers.
inline uint32_t make_stamp(uint16_t date, uint16_t time) {
    return static_cast<uint32_t>(date) << 16 | time;
}
inline uint16_t stamp_date(uint32_t stamp) { return static_cast<uint16_t>(stamp >> 16); }
inline uint16_t stamp_time(uint32_t stamp) { return static_cast<uint16_t>(stamp); }

// Bytes that follow the marker and the method byte: 23 for method 1, 0 for the
// end of the archive, 27 for every other method.
size_t header_body_size(uint8_t method);

// Fills `out` from the bytes after the method byte (header_body_size(method) of
// them). Method 1 becomes method 2 with length = size. A name without a zero in
// its first 12 bytes is cut after 12, so the name is always terminated.
void decode_header_body(uint8_t method, const uint8_t* body, EntryHeader& out);

// Writes the long form: marker, method, name field, size, date, time, CRC, length.
void encode_header(const EntryHeader& header, uint8_t out[HEADER_SIZE]);

// Fills the whole name field with "^" and copies name (at most 12 bytes) and its
// zero over it, the form new entries are written in.
void set_header_name(EntryHeader& header, const char* name);

}  // namespace brenk
