// A small ZIP writer for the tests: stored members (or given raw member data),
// traditional encryption, and every header field open to override so that damaged
// and unusual archives are easy to make.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/checksums.h"

namespace zipbuild {

inline uint32_t crc32(const std::string& data) { return test_support::crc32_of(data); }

struct Member {
    std::string name;
    std::string data;                    // the plain member contents
    std::optional<std::string> packed;   // member data as stored (default: data, encrypted if asked)
    uint16_t method = 0;
    uint16_t version_made_by = 10;       // DOS host, version 1.0
    uint16_t version_needed = 10;
    uint16_t flags = 0;
    uint16_t time = 0x6000;              // 12:00:00
    uint16_t date = 0x1665;              // 1991-03-05
    uint32_t external_attributes = 0x20;
    std::string password;                // non-empty: encrypt with it (sets flag bit 0)
    std::string comment;
    std::optional<uint32_t> crc;                 // in both headers
    std::optional<uint32_t> local_crc;           // in the local header only
    std::optional<uint32_t> compressed_size;     // in the central header
    std::optional<uint32_t> uncompressed_size;   // in the central header
    std::optional<uint8_t> check_byte_10;        // replaces byte 10 of the plain encryption header
    std::string after_data;                      // written right after the member data (a data descriptor)
};

struct Archive {
    std::vector<Member> members;
    std::string comment;
    std::string before_central;            // bytes between the member data and the directory
    int32_t central_offset_shift = 0;      // added to the recorded directory offset
    std::optional<uint16_t> entry_count;   // recorded total of entries
    std::string after_end;                 // bytes after the end record's comment
};

std::string build(const Archive& archive);

// DOS date and time in their packed forms.
inline uint16_t dos_date(int year, int month, int day) {
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
inline uint16_t dos_time(int hour, int minute, int second) {
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

}  // namespace zipbuild
