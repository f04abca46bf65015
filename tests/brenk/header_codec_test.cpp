// The entry header byte for byte: both directions, the old short form, names
// without their zero, and the name field of new entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brenk/arc_header.h"

namespace {

std::string bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

TEST(HeaderCodec, WritesTheLongFormFieldByField) {
    brenk::EntryHeader h;
    h.method_number = 8;
    brenk::set_header_name(h, "ABC.TXT");
    h.size = 0x04030201;
    h.stamp = brenk::make_stamp(0x1234, 0x5678);
    h.crc = 0xBEEF;
    h.length = 0xA0B0C0D0;
    uint8_t out[brenk::HEADER_SIZE];
    brenk::encode_header(h, out);
    const std::string expected = std::string("\x1A\x08" "ABC.TXT\0^^^^^", 15) +
                                 "\x01\x02\x03\x04" "\x34\x12" "\x78\x56" "\xEF\xBE" "\xD0\xC0\xB0\xA0";
    EXPECT_EQ(bytes(out, sizeof out), expected);
}

TEST(HeaderCodec, ReadsBodies) {
    struct Case {
        uint8_t method;
        std::string body;  // the bytes after the method byte
        uint8_t method_read;
        std::string name;
        uint32_t size, length;
    };
    const std::string fields = std::string("\x10\x00\x00\x00" "\x21\x16" "\x40\x6D" "\x34\x12", 10);
    const std::vector<Case> cases = {
        // The old stored form has no length and becomes method 2, length = size.
        {1, std::string("OLD.DAT\0\0\0\0\0\0", 13) + fields, 2, "OLD.DAT", 16, 16},
        {2, std::string("NEW.DAT\0^^^^^", 13) + fields + std::string("\x20\x00\x00\x00", 4), 2, "NEW.DAT", 16, 32},
        {9, std::string("Q\0QQQQQQQQQQQ", 13) + fields + std::string("\xFF\xFF\xFF\xFF", 4), 9, "Q", 16, 0xFFFFFFFF},
        // A name without a zero is cut after twelve characters.
        {3, "ABCDEFGHIJKLM" + fields + std::string(4, '\0'), 3, "ABCDEFGHIJKL", 16, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(brenk::header_body_size(c.method), c.body.size()) << c.name;
        brenk::EntryHeader h;
        brenk::decode_header_body(c.method, reinterpret_cast<const uint8_t*>(c.body.data()), h);
        EXPECT_EQ(h.method_number, c.method_read) << c.name;
        EXPECT_STREQ(h.name, c.name.c_str());
        EXPECT_EQ(h.size, c.size) << c.name;
        EXPECT_EQ(h.length, c.length) << c.name;
        EXPECT_EQ(h.stamp, 0x16216D40u) << c.name;
        EXPECT_EQ(h.crc, 0x1234) << c.name;
    }
    EXPECT_EQ(brenk::header_body_size(0), 0u);
}

TEST(HeaderCodec, RoundTripKeepsTheNameFieldAsRead) {
    // A copied entry keeps the bytes behind its name's zero.
    const std::string body = std::string("X.Y\0junk!!!!!", 13) + std::string(14, '\x07');
    brenk::EntryHeader h;
    brenk::decode_header_body(4, reinterpret_cast<const uint8_t*>(body.data()), h);
    uint8_t out[brenk::HEADER_SIZE];
    brenk::encode_header(h, out);
    EXPECT_EQ(bytes(out + 2, 27), body);
}

TEST(HeaderCodec, NewNamesArePaddedWithCarets) {
    brenk::EntryHeader h;
    brenk::set_header_name(h, "LONGNAME.EXT");
    EXPECT_EQ(bytes(reinterpret_cast<uint8_t*>(h.name), 13), std::string("LONGNAME.EXT\0", 13));
    brenk::set_header_name(h, "A");
    EXPECT_EQ(bytes(reinterpret_cast<uint8_t*>(h.name), 13), std::string("A\0^^^^^^^^^^^", 13));
}

}  // namespace
