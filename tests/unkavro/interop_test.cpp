// Archives written by Info-ZIP's zip: stored members with paths, an archive comment
// and member comments are listed, tested and extracted; deflated members are
// skipped as unsupported.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common.h"

namespace {

using unkavro_test::opening;
using unkavro_test::run;

// The command runs in the sandbox directory, so its relative names mean files there. Its output is
// dropped, and callers compare the result with 0 for success.
int shell(const harness::Sandbox& box, const std::string& command) {
    return std::system(("cd '" + box.root().string() + "' && " + command + " >/dev/null 2>&1").c_str());
}

// Eight upper-case digits with leading zeros, as the listing prints a CRC: 0x1A2B gives
// "00001A2B". The ninth byte holds the terminator.
std::string hex(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// The member comments of an archive, read from its central headers.
std::vector<std::string> member_comments(const std::string& zip) {
    const std::string signature("PK\x01\x02", 4);
    // Little-endian: the bytes 34 12 give 0x1234. Without the casts to uint8_t a byte from 0x80 up
    // could be extended with its sign and spoil the sum.
    auto le16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(zip[at]) | static_cast<uint8_t>(zip[at + 1]) << 8);
    };
    std::vector<std::string> comments;
    // The fixed part of a central header is 46 bytes, and the bound keeps the length fields read
    // below inside the string. Headers are found by their signature alone, so member data must not
    // contain those four bytes.
    for (size_t at = zip.find(signature); at != std::string::npos && at + 46 <= zip.size();
         at = zip.find(signature, at + 4)) {
        // The comment follows the name and the extra field, whose lengths stand at 28 and 30. For
        // "a.txt" with no extra field it begins at 46 + 5 = 51.
        comments.push_back(zip.substr(at + 46 + le16(at + 28) + le16(at + 30), le16(at + 32)));
    }
    return comments;
}

TEST(Interop, StoredMembersWithPathsAndComments) {
    REQUIRE_TOOL("zip");
    harness::Sandbox box;
    const std::string a = "first file\r\n";
    const std::string b = std::string(3000, 'b');
    box.write_file("a.txt", a);
    box.make_dir("dir");
    box.write_file("dir/b.txt", b);
    // Fixed times make the date and time columns predictable. ZIP times count in steps of two
    // seconds, and both of these are even.
    box.set_mtime("a.txt", 1991, 3, 5, 12, 0, 0);
    box.set_mtime("dir/b.txt", 1999, 12, 31, 23, 58, 0);
    ASSERT_EQ(shell(box, "zip -q -0 -D T.ZIP a.txt dir/b.txt"), 0);
    // With -c zip reads one comment line per member, in archive order, so a.txt gets "one" and
    // dir/b.txt gets "two".
    ASSERT_EQ(shell(box, "printf 'one\\ntwo\\n' | zip -q -0 -c T.ZIP a.txt dir/b.txt"), 0);
    ASSERT_EQ(shell(box, "printf 'the archive comment\\n' | zip -q -z T.ZIP"), 0);
    // This makes sure the comments really are in the archive; otherwise their absence from the
    // listing would prove nothing.
    ASSERT_EQ(member_comments(box.read_file("T.ZIP")), (std::vector<std::string>{"one", "two"}));
    const std::string head = opening("T.ZIP") + "Archive comment:\r\nthe archive comment\r\n";

    // Member comments are stepped over: they show nowhere and the next member is read whole.
    harness::RunResult r = run(box, {"-v", "T"});
    EXPECT_EQ(r.exit_code, 0);
    // The last line holds the totals: 12 + 3000 = 3012 bytes in 2 members.
    EXPECT_EQ(r.output, head + "\r\n Length  Method    Size Ratio   Date    Time   CRC-32  Attr  Name\r\n" +
                            " ------  ------   ----- -----   ----    ----   ------  ----  ----\r\n" +
                            "     12  Stored       12   0%  03-05-91  12:00  " + hex(zipbuild::crc32(a)) +
                            " ---  a.txt\r\n" + "   3000  Stored     3000   0%  12-31-99  23:58  " +
                            hex(zipbuild::crc32(b)) + " ---  dir/b.txt\r\n" + " ------          ------  ---" +
                            std::string(33, ' ') + "-------\r\n" + "   3012" + std::string(9, ' ') + "   3012   0%" +
                            std::string(33, ' ') + "      2\r\n");

    r = run(box, {"-t", "T"});
    EXPECT_EQ(r.output, head + " Testing: a.txt         OK\r\n Testing: dir/b.txt     OK\r\n");
    EXPECT_EQ(r.exit_code, 0);

    // Neither OUT nor OUT/dir exists yet, so the run has to make both.
    r = run(box, {"-d", "T", "OUT/"});
    EXPECT_EQ(r.output, head + " Extracting: OUT/a.txt  \r\n Extracting: OUT/dir/b.txt  \r\n");
    EXPECT_EQ(box.read_file("OUT/a.txt"), a);
    EXPECT_EQ(box.read_file("OUT/dir/b.txt"), b);
}

TEST(Interop, DeflatedMembersAreUnsupported) {
    REQUIRE_TOOL("zip");
    harness::Sandbox box;
    box.write_file("a.txt", "stored");
    box.write_file("big.txt", std::string(5000, 'z'));
    // The second call has no -0, so the long run of one letter gets deflated, while a.txt stays
    // stored in the same archive. The first member must still be tested normally before the second
    // is skipped.
    ASSERT_EQ(shell(box, "zip -q -0 T.ZIP a.txt && zip -q T.ZIP big.txt"), 0);
    const harness::RunResult r = run(box, {"-t", "T"});
    EXPECT_EQ(r.output, opening("T.ZIP") + " Testing: a.txt         OK\r\n" +
                            "UNKAVRO: Warning! Unsupported method or version, skipping big.txt\r\n");
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
