// Every fixture member decodes to its original bytes and CRC-32, whatever the
// size of the staging fills (refills then fall anywhere inside a code).
#include <gtest/gtest.h>

#include "tests/support/checksums.h"
#include "fixtures.h"
#include "run_method.h"

namespace {

using methods_test::Member;
using methods_test::run_method;
using unkavro::MemberAction;

// Each fixture is decoded from memory at four fill sizes, and the output's CRC-32 and length must
// match the original every time. The recorded calls must also show one announcement of the
// family's action, one begin, one flush and no warning.
void check_all(const std::vector<zipfix::Fixture>& fixtures, MemberAction action) {
    for (const zipfix::Fixture& f : fixtures) {
        // A fill of 1 forces a refill at every byte, while 7 and 1000 do not divide 2048, so their
        // refills fall at other places.
        for (uint16_t fill : {uint16_t{2048}, uint16_t{1}, uint16_t{7}, uint16_t{1000}}) {
            const auto s = run_method(Member{f.method, f.flags, f.compressed, static_cast<uint32_t>(f.original.size())}, fill);
            // Comparing checksums keeps a failure message to two numbers instead of two whole
            // buffers.
            EXPECT_EQ(test_support::crc32_of(s.output), test_support::crc32_of(f.original))
                << f.name << " (" << f.what << "), fill " << fill;
            EXPECT_EQ(s.output.size(), f.original.size()) << f.name;
            EXPECT_EQ(s.actions, std::vector<MemberAction>{action}) << f.name;
            EXPECT_EQ(s.begins, 1);
            EXPECT_EQ(s.flushes, 1);
            EXPECT_TRUE(s.bad_data.empty()) << f.name;
        }
    }
}

TEST(Fixtures, Shrunk) { check_all(zipfix::shrunk_fixtures(), MemberAction::unshrinking); }
TEST(Fixtures, Reduced) { check_all(zipfix::reduced_fixtures(), MemberAction::unreducing); }
TEST(Fixtures, Imploded) { check_all(zipfix::imploded_fixtures(), MemberAction::exploding); }

}  // namespace
