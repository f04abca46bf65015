// The fixture archives must pass `unzip -t` and `7zz t`: an encoder fault then
// cannot hide behind a decoder that shares it. Under CI (CI set to anything) a
// missing tool is a failure; elsewhere the check is skipped with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "implode_encoder.h"
#include "tests/harness/harness.h"
#include "zip_writer.h"

namespace {

std::string scratch_dir() {
    char tmpl[] = "/tmp/zipfix_peers_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d != nullptr ? d : "/tmp";
}

struct Peer {
    const char* tool;
    const char* command;  // %s is the archive
};

class PeerAccepts : public ::testing::TestWithParam<Peer> {};

TEST_P(PeerAccepts, ShrunkAndImplodedFixtures) {
    const Peer peer = GetParam();
    REQUIRE_TOOL(peer.tool);
    const std::string dir = scratch_dir();
    const std::pair<const char*, std::vector<zipfix::Fixture>> sets[] = {
        {"SHRUNK.ZIP", zipfix::shrunk_fixtures()},
        {"IMPLODED.ZIP", zipfix::imploded_fixtures()},
    };
    for (const auto& [name, fixtures] : sets) {
        const std::string path = dir + "/" + name;
        ASSERT_TRUE(zipfix::save_file(path, zipfix::write_zip(zipfix::to_members(fixtures))));
        std::string cmd = peer.command;
        cmd.replace(cmd.find("%s"), 2, path);
        EXPECT_EQ(std::system((cmd + " >" + path + ".log 2>&1").c_str()), 0)
            << peer.tool << " rejects " << path << " (see " << path << ".log)";
    }
    if (!HasFailure()) std::system(("rm -rf '" + dir + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(Readers, PeerAccepts,
                         ::testing::Values(Peer{"unzip", "unzip -t %s"}, Peer{"7zz", "7zz t %s"}),
                         [](const auto& info) { return std::string(info.param.tool == std::string("7zz") ? "sevenzip" : "unzip"); });

// The shapes claim properties of their codes; check the claims so the fixtures
// keep covering what they are meant to.
uint32_t first_bits(uint16_t code, uint32_t n) { return code >> (16 - n); }

bool any_code(const std::vector<uint8_t>& lengths, uint32_t longer_than, uint32_t first_n) {
    const std::vector<uint16_t> codes = zipfix::implode_codes(lengths);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] > longer_than && first_bits(codes[s], first_n) != 0) return true;
    return false;
}

TEST(TreeShapes, CoverTheUnusualCodes) {
    const zipfix::TreeShapes t = zipfix::tree_shapes();
    EXPECT_LE(t.literal_255_short[255], 8);
    EXPECT_EQ(zipfix::implode_codes(t.literal_flat)[255], 0);  // 8-bit all-zero code
    EXPECT_EQ(zipfix::implode_codes(t.small_flat)[63], 0);     // 6-bit all-zero code
    EXPECT_TRUE(any_code(t.literal_deep_13, 12, 6));
    EXPECT_TRUE(any_code(t.literal_deep_16, 14, 8));
    EXPECT_TRUE(any_code(t.small_deep, 12, 8));
    for (const auto* l : {&t.literal_deep_16, &t.small_deep})
        EXPECT_EQ(*std::max_element(l->begin(), l->end()), 16);
}

TEST(ShrunkFixtures, ReachEveryFeature) {
    zipfix::ShrinkStats all;
    for (const zipfix::Fixture& f : zipfix::shrunk_fixtures()) {
        all.width_steps = std::max(all.width_steps, f.shrink.width_steps);
        all.partial_clears += f.shrink.partial_clears;
        all.reused_codes += f.shrink.reused_codes;
        all.own_string_codes += f.shrink.own_string_codes;
    }
    EXPECT_EQ(all.width_steps, 4u);  // 9 to 13 bits
    EXPECT_GT(all.partial_clears, 5u);
    EXPECT_GT(all.reused_codes, 1000u);
    EXPECT_GT(all.own_string_codes, 50u);
}

}  // namespace
