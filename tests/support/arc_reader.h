// A reader of ARC archives for the tests, written from the format rules alone:
// it shares no code with the coders, so each checks the other.
//
// It walks the entry headers, undoes the garbling, expands stored, packed,
// squeezed, crunched and squashed data and checks the CRC-16. Every fault in
// the data is reported as an error text, never as a crash, so fuzz targets
// can feed it whatever the coders wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arc_test {

struct Entry {
    std::uint8_t method = 0;
    std::string name;
    std::uint32_t size = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint16_t crc = 0;
    std::uint32_t length = 0;
    std::string data;  // the entry's data bytes as stored (still garbled)
};

// One LZW code as read, with the width it was read at (for layout checks).
struct TracedCode {
    std::uint16_t code;
    std::uint8_t width;
    std::uint32_t byte_offset;  // where the group holding it starts
};

// Splits an archive into its entries up to the end marker. False with a
// message when the structure is broken.
bool read_archive(std::string_view archive, std::vector<Entry>& entries, std::string& error);

// Expands an entry's data (garbled under password, which may be empty).
// Checks the length and CRC-16 against the header fields.
bool expand(const Entry& entry, std::string_view password, std::string& out, std::string& error);

// Expands raw method data without the checks; trace, if given, receives the
// LZW codes of methods 8 and 9.
bool expand_data(std::uint8_t method, std::string_view data, std::string& out, std::string& error,
                 std::vector<TracedCode>* trace = nullptr);

// The run-length stage alone (method 3).
bool unpack_runs(std::string_view packed, std::string& out, std::string& error);

// CRC-16 of the ARC format, bit by bit.
std::uint16_t crc16(std::string_view bytes);

// An entry header of 29 bytes for the given fields and name (at most 12 chars),
// and the end marker: enough to make archives for other tools.
std::string entry_header(std::uint8_t method, std::string_view name, std::uint32_t size,
                         std::uint16_t crc, std::uint32_t length, std::uint16_t date = 0x1A21,
                         std::uint16_t time = 0x6000);
inline const std::string END_MARKER{"\x1A\x00", 2};

}  // namespace arc_test
