// The LZW coder behind crunching (12-bit codes over packed input, ARC method 8)
// and squashing (13-bit codes over raw bytes, method 9).
//
// Variable-width codes from 9 bits up, packed least significant bit first in
// groups of eight: a group is always code_width bytes, so a width change or a
// clear pads the group in progress to full size, which is where a reader also
// starts a new group. 256 is the clear code; new strings get codes from 257.
//
// The dictionary is an open-addressed hash of 16384 slots (at least twice the
// most strings either width can hold), so a search is one probe in the usual
// case. A slot holds the pair as one 32-bit tag (prefix code << 8 | byte),
// whose bits 16-23 are the prefix's high byte that the probe step mixes in.
//
// When to clear is decided from the compression ratio (input bytes * 512 per
// output byte): at the width changes to 11, 12 and 13 bits in files that are
// not text, against the ratio of the previous width change (switch_ratio, one
// value for the whole run), and once the dictionary is full, every so many
// codes, against the ratio when it filled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "brenk/coders/coders.h"
#include "brenk/coders/temp_output.h"

namespace brenk {

enum class LzwMode : std::uint8_t { crunch = 12, squash = 13 };

class LzwCoder {
public:
    static constexpr std::uint32_t SLOTS = 16384;
    static constexpr std::uint16_t CLEAR_CODE = 256;
    static constexpr std::uint16_t FIRST_CODE = 257;

    // Begins a file whose first input byte is first. near_end is read from
    // host during the full-table check; switch_ratio carries across files.
    // use records how switch_ratio was read and set.
    void start(LzwMode mode, bool is_text, std::uint8_t first, TempOutput& out, const Host& host,
               std::uint32_t& switch_ratio, CoderWorkAreas::RatioUse& use);
    // Codes count input bytes.
    void compress(const std::uint8_t* in, std::size_t count);
    // Writes the last code and the partly filled group; returns the size of
    // the whole output (the width byte of crunched data included).
    std::uint32_t finish();

private:
    void empty_dictionary();
    void put_code(std::uint32_t code);
    void write_group(std::size_t bytes);
    void change_width(bool final_code);
    void clear();
    void full_table_check();
    std::uint32_t ratio() const;
    // r < switch_ratio, noting what it tells of the incoming value.
    bool below_switch_ratio(std::uint32_t r);
    void set_switch_ratio(std::uint32_t r);

    // Dictionary: pair tag per slot (EMPTY when free) and the pair's code.
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFF;
    std::uint32_t tags_[SLOTS];
    std::uint16_t codes_[SLOTS];

    TempOutput* out_ = nullptr;
    const Host* host_ = nullptr;
    std::uint32_t* switch_ratio_ = nullptr;
    CoderWorkAreas::RatioUse* ratio_use_ = nullptr;

    bool squash_ = false;
    bool is_text_ = false;
    std::uint32_t max_width_ = 12;
    std::uint32_t code_cap_ = 4096;

    std::uint32_t prefix_ = 0;
    std::uint32_t next_code_ = FIRST_CODE;
    std::uint32_t code_width_ = 9;
    std::uint32_t max_code_ = 511;
    bool clear_pending_ = false;  // the clear code is out; the next width change goes back to 9

    // Group of up to eight codes; 13 bytes at most, room for the three-byte OR.
    std::uint8_t group_[16] = {};
    std::uint32_t group_bits_ = 0;

    std::uint32_t out_count_ = 0;  // since the start (crunch) or the last clear (squash)
    std::uint32_t lzw_size_ = 0;   // finished parts of the output (squash clears)
    // Input bytes taken so far, the first included, and the value that makes
    // in_count: in_count = 1 + taken - in_base at the last full group.
    std::uint32_t taken_ = 0;
    std::uint32_t in_base_ = 0;
    std::uint32_t in_count_ = 1;

    std::uint32_t countdown_ = 28;
    bool table_full_seen_ = false;
    std::uint32_t base_ratio_ = 0;
    std::uint32_t last_in_ = 0;
};

}  // namespace brenk
