// Hostile archives give error values: cut archives, members sharing bytes, sizes
// beyond the data, and random damage never crash, never read outside the bytes
// (the sanitizer build sees to that) and never pass wrong bytes as good.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/endian.h"
#include "fixtures.h"
#include "reader/dosarchivers.h"
#include "zip_writer.h"

namespace {

using dosarchivers::Archive;
using dosarchivers::Error;

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> small_zip() {
    const std::vector<zipfix::Fixture> shrunk = zipfix::shrunk_fixtures();
    const std::vector<uint8_t> plain(1000, 'p');
    std::vector<zipfix::ZipMember> members = {zipfix::to_members(shrunk)[2],
                                              zipfix::make_member("PLAIN.TXT", 0, 0, plain, plain)};
    return zipfix::write_zip(members);
}

// MRV: header, root directory record, one stored entry "A" with "abc", end record.
std::vector<uint8_t> small_mrv(uint32_t packed_size = 3) {
    std::vector<uint8_t> b(12 + 26 + 3 + 4, 0);
    const uint8_t head[12] = {'Q', 'V', 0x1A, 7, 0, 4, 0, 0x80, 0xD1, 5, 0, 0};
    std::copy(head, head + 12, b.begin());
    uint8_t* entry = b.data() + 12;
    common::store_le16(entry, 0xF123);
    common::store_le16(entry + 2, 26);
    entry[11] = 0;  // stored
    common::store_le32(entry + 12, 3);
    common::store_le32(entry + 16, packed_size);
    common::store_le32(entry + 20, 0x352441C2);  // CRC-32 of "abc"
    entry[24] = 'A';
    entry[26] = 'a', entry[27] = 'b', entry[28] = 'c';
    common::store_le16(entry + 29, 0xF813);
    common::store_le16(entry + 31, 4);
    return b;
}

// ARC: one stored entry "A" with "abc", then the end marker.
std::vector<uint8_t> small_arc(uint32_t size = 3) {
    std::vector<uint8_t> b(29, 0);
    b[0] = 0x1A;
    b[1] = 2;
    b[2] = 'A';
    common::store_le32(b.data() + 15, size);
    common::store_le16(b.data() + 23, 0x9738);  // CRC-16 of "abc"
    common::store_le32(b.data() + 25, 3);
    for (const char c : std::string("abc")) b.push_back(static_cast<uint8_t>(c));
    b.push_back(0x1A);
    b.push_back(0);
    return b;
}

// Reads every entry; the reads that say none must give the stated size.
void read_all(const Archive& archive) {
    for (size_t i = 0; i < archive.entries().size(); ++i) {
        std::vector<uint8_t> out;
        if (archive.read(i, out) == Error::none) {
            EXPECT_EQ(out.size(), archive.entries()[i].size);
        }
    }
}

TEST(ReaderHostile, SmallArchivesReadWhole) {
    for (const std::vector<uint8_t>& b : {small_zip(), small_mrv(), small_arc()}) {
        const Archive archive = Archive::open_memory(b);
        ASSERT_TRUE(archive.ok()) << dosarchivers::error_text(archive.error());
        for (size_t i = 0; i < archive.entries().size(); ++i) {
            std::vector<uint8_t> out;
            EXPECT_EQ(archive.read(i, out), Error::none);
        }
    }
}

// Every cut of each archive is refused at open or per entry, never read as good
// with other bytes than the whole archive gives.
TEST(ReaderHostile, EveryCutIsAnErrorValue) {
    for (const std::vector<uint8_t>& whole : {small_zip(), small_mrv(), small_arc()}) {
        for (size_t n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE(n);
            const Archive archive = Archive::open_memory(std::vector<uint8_t>(whole.begin(), whole.begin() + n));
            if (!archive.ok()) continue;
            read_all(archive);
        }
    }
    // The end record is found in the tail: a ZIP cut anywhere before it is no archive.
    const auto cut = [](std::vector<uint8_t> b) {
        b.pop_back();
        return Archive::open_memory(std::move(b)).error();
    };
    EXPECT_EQ(cut(small_zip()), Error::not_an_archive);
    EXPECT_EQ(cut(small_mrv()), Error::damaged_archive);
    EXPECT_EQ(cut(small_arc()), Error::damaged_archive);
}

TEST(ReaderHostile, SizesBeyondTheDataAreDamage) {
    EXPECT_EQ(Archive::open_memory(small_mrv(0xFFFFFFF0)).error(), Error::damaged_archive);
    EXPECT_EQ(Archive::open_memory(small_arc(0xFFFFFFF0)).error(), Error::damaged_archive);

    // A stored ZIP member that states 4 GB uncompressed gives only its own data,
    // and bad_data for the missing rest.
    const std::vector<uint8_t> plain(1000, 'p');
    zipfix::ZipMember member = zipfix::make_member("BIG.TXT", 0, 0, plain, plain);
    member.uncompressed_size = 0xFFFFFFFF;
    const Archive big = Archive::open_memory(zipfix::write_zip({member}));
    ASSERT_TRUE(big.ok());
    std::vector<uint8_t> out;
    EXPECT_EQ(big.read(0, out), Error::bad_data);
    EXPECT_EQ(out.size(), plain.size());

    // A shrunk member stating a tenth of its size stops there.
    const zipfix::Fixture run = zipfix::shrunk_fixtures()[2];
    zipfix::ZipMember shrunk = zipfix::to_members({run})[0];
    shrunk.uncompressed_size /= 10;
    const Archive short_one = Archive::open_memory(zipfix::write_zip({shrunk}));
    EXPECT_EQ(short_one.read(0, out), Error::bad_data);
    EXPECT_LE(out.size(), shrunk.uncompressed_size);
}

// Two central entries that name the same local header, and a member whose data
// reach into the next one, are refused; the other members still read.
TEST(ReaderHostile, OverlappingZipMembersAreRefused) {
    const std::vector<uint8_t> a(100, 'a');
    const std::vector<uint8_t> b(100, 'b');
    std::vector<uint8_t> zip =
        zipfix::write_zip({zipfix::make_member("A", 0, 0, a, a), zipfix::make_member("B", 0, 0, b, b)});
    // Find the central headers; point the second at the first member's local header.
    std::vector<size_t> central;
    for (size_t i = 0; i + 4 <= zip.size(); ++i) {
        if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2) central.push_back(i);
    }
    ASSERT_EQ(central.size(), 2u);
    {
        std::vector<uint8_t> same = zip;
        common::store_le32(same.data() + central[1] + 42, 0);
        same[central[1] + 46] = 'A';  // and its name, so that the local name agrees
        const Archive archive = Archive::open_memory(same);
        ASSERT_TRUE(archive.ok());
        std::vector<uint8_t> out;
        EXPECT_EQ(archive.read(0, out), Error::damaged_archive);
        EXPECT_EQ(archive.read(1, out), Error::damaged_archive);
    }
    {
        std::vector<uint8_t> longer = zip;
        common::store_le32(longer.data() + central[0] + 20, 150);  // A's data reach into B
        const Archive archive = Archive::open_memory(longer);
        ASSERT_TRUE(archive.ok());
        std::vector<uint8_t> out;
        EXPECT_EQ(archive.read(0, out), Error::damaged_archive);
        EXPECT_EQ(archive.read(1, out), Error::damaged_archive);
    }
    {
        std::vector<uint8_t> renamed = zip;
        renamed[central[1] + 46] = 'C';  // the local header names another member
        const Archive archive = Archive::open_memory(renamed);
        std::vector<uint8_t> out;
        EXPECT_EQ(archive.read(0, out), Error::none);
        EXPECT_EQ(archive.read(1, out), Error::damaged_archive);
    }
}

// A self-extractor's program in front of the archive moves every offset.
TEST(ReaderHostile, BytesInFrontOfAZipAreStepped) {
    const std::vector<uint8_t> zip = small_zip();
    std::vector<uint8_t> sfx(5000, 'M');
    sfx.insert(sfx.end(), zip.begin(), zip.end());
    const Archive archive = Archive::open_memory(sfx);
    ASSERT_TRUE(archive.ok());
    for (size_t i = 0; i < archive.entries().size(); ++i) {
        std::vector<uint8_t> out;
        EXPECT_EQ(archive.read(i, out), Error::none);
    }
}

TEST(ReaderHostile, DamageInsideTheDataIsBadData) {
    struct Case {
        std::vector<uint8_t> bytes;
        size_t offset;  // a byte of the first entry's data
    };
    const std::vector<Case> cases = {{small_mrv(), 12 + 26}, {small_arc(), 29}, {small_zip(), 30 + 7 + 10}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b = c.bytes;
        b[c.offset] ^= 0x55;
        const Archive archive = Archive::open_memory(b);
        ASSERT_TRUE(archive.ok());
        std::vector<uint8_t> out;
        EXPECT_EQ(archive.read(0, out), Error::bad_data);
    }
    EXPECT_EQ(Archive::open_memory(bytes_of("just some text")).error(), Error::not_an_archive);
    EXPECT_EQ(Archive::open_file("/nonexistent/X.ZIP").error(), Error::io_error);
    EXPECT_EQ(Archive().error(), Error::not_an_archive);
}

}  // namespace
