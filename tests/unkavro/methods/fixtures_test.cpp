// Every fixture member decodes to its original bytes and CRC-32, whatever the
// size of the staging fills (refills then fall anywhere inside a code).
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/checksums.h"
#include "fixtures.h"
#include "run_method.h"

namespace {

using methods_test::Member;
using methods_test::run_method;
using unkavro::MemberAction;

void check_all(const std::vector<zipfix::Fixture>& fixtures, MemberAction action) {
    for (const zipfix::Fixture& f : fixtures) {
        for (uint16_t fill : {uint16_t{2048}, uint16_t{1}, uint16_t{7}, uint16_t{1000}}) {
            const auto s = run_method(Member{f.method, f.flags, f.compressed, static_cast<uint32_t>(f.original.size())}, fill);
            EXPECT_EQ(test_support::crc32_of(s.output), test_support::crc32_of(f.original))
                << f.name << " (" << f.what << "), fill " << fill;
            EXPECT_EQ(s.output.size(), f.original.size()) << f.name;
            EXPECT_EQ(s.actions, std::vector<MemberAction>{action}) << f.name;
            EXPECT_EQ(s.begins, 1);
            EXPECT_EQ(s.flushes, 1);
            EXPECT_TRUE(s.bad_data.empty()) << f.name;
            EXPECT_TRUE(s.output_whole()) << f.name;
        }
    }
}

// Sizes that disagree with the data: the output never passes the stated size,
// and the member is not whole. (Data that go on by less than a byte cannot be
// told from the padding of the last byte; the CRC-32 stands behind those.)
void check_sizes(const std::vector<zipfix::Fixture>& fixtures) {
    for (const zipfix::Fixture& f : fixtures) {
        if (f.original.size() < 2) continue;
        const uint32_t size = static_cast<uint32_t>(f.original.size());
        std::vector<uint8_t> longer = f.compressed;
        longer.push_back(0);
        const std::vector<uint8_t> cut(f.compressed.begin(), f.compressed.begin() + f.compressed.size() / 2);
        struct Case {
            const char* what;
            std::vector<uint8_t> data;
            uint32_t size;
            bool intact;  // the output so far is the original's
        };
        const Case cases[] = {
            {"stated half", f.compressed, size / 2, true},
            {"stated 1,000 bytes more", f.compressed, size + 1000, true},
            {"a byte of data after the end", longer, size, true},
            {"data cut in half", cut, size, false},
        };
        for (const Case& c : cases) {
            for (uint16_t fill : {uint16_t{2048}, uint16_t{7}}) {
                const auto s = run_method(Member{f.method, f.flags, c.data, c.size}, fill);
                EXPECT_FALSE(s.output_whole()) << f.name << ": " << c.what;
                EXPECT_LE(s.output.size(), c.size) << f.name << ": " << c.what;
                if (c.intact) {
                    // All the member holds, up to the stated size; past the data's
                    // end the padding bits may decode to a few bytes more.
                    const size_t held = std::min(size, c.size);
                    ASSERT_GE(s.output.size(), held) << f.name << ": " << c.what;
                    EXPECT_TRUE(std::equal(f.original.begin(), f.original.begin() + held, s.output.begin()))
                        << f.name << ": " << c.what;
                }
                EXPECT_EQ(s.flushes, 1) << f.name << ": " << c.what;
            }
        }
    }
}

TEST(Fixtures, Shrunk) { check_all(zipfix::shrunk_fixtures(), MemberAction::unshrinking); }
TEST(Fixtures, Reduced) { check_all(zipfix::reduced_fixtures(), MemberAction::unreducing); }
TEST(Fixtures, Imploded) { check_all(zipfix::imploded_fixtures(), MemberAction::exploding); }

TEST(Fixtures, SizesThatDisagreeWithTheData) {
    check_sizes(zipfix::shrunk_fixtures());
    check_sizes(zipfix::reduced_fixtures());
    check_sizes(zipfix::imploded_fixtures());
}

}  // namespace
