// Member names as Linux meets them: names that differ only in letter case, as zip
// stores files of one directory, each arrive under their own name with their own
// bytes; names leave in the locale's encoding.
#include "common.h"
#include "run_helpers.h"

namespace {

using unkavro_test::extracting;
using unkavro_test::opening;
using unkavro_test::run;
using unkavro_test::stored;

const std::vector<std::string> kSpellings = {"readme.txt", "README.TXT", "ReadMe.Txt", "a.txt"};

zipbuild::Archive spellings_archive() {
    zipbuild::Archive archive;
    for (const std::string& name : kSpellings) archive.members.push_back(stored(name, "bytes of " + name));
    return archive;
}

TEST(MemberNames, EachSpellingArrivesAsAFileOfItsOwn) {
    for (const bool overwrite : {true, false}) {
        harness::Sandbox box;
        unkavro_test::write_zip(box, "S.ZIP", spellings_archive());
        std::vector<std::string> args = {"-d", "S", "OUT/"};
        if (overwrite) args.insert(args.begin(), "-o");
        // No question: none of the names is there before its member is written.
        const harness::RunResult r = run(box, args);
        std::string expected = opening("S.ZIP");
        for (const std::string& name : kSpellings) expected += extracting("OUT/" + name);
        EXPECT_EQ(r.output, expected) << overwrite;
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(box.list_dir("OUT").size(), kSpellings.size());
        for (const std::string& name : kSpellings) EXPECT_EQ(box.read_file("OUT/" + name), "bytes of " + name);
    }
}

// A file DOS made (upper-case host name) is what the lower-case spelling of its
// name rewrites; the member of the upper-case spelling then cannot be made
// without writing over it, and the run says so.
TEST(MemberNames, ASpellingThatWouldOverwriteAnotherMemberIsAWarning) {
    harness::Sandbox box;
    box.write_file("OUT/README.TXT", "old");
    zipbuild::Archive archive;
    archive.members = {stored("readme.txt", "lower"), stored("README.TXT", "upper")};
    unkavro_test::write_zip(box, "S.ZIP", archive);
    const harness::RunResult r = run(box, {"-o", "-d", "S", "OUT/"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("Can't create OUT/README.TXT"), std::string::npos) << r.output;
    EXPECT_EQ(box.read_file("OUT/README.TXT"), "lower");
    EXPECT_EQ(box.list_dir("OUT").size(), 1u);
}

// Outside a UTF-8 locale 0x80..0x9F are 8-bit controls to a terminal (0x9B opens
// a command sequence) and show as "?"; in a UTF-8 locale every name leaves as
// UTF-8, to a pipe too, so that grep finds it.
TEST(MemberNames, NamesLeaveInTheLocalesEncoding) {
    harness::Sandbox box;
    zipbuild::Archive archive;
    archive.members = {stored("H\x9b" "2JI.TXT", "x"), stored("CAF\x82.TXT", "y")};
    unkavro_test::write_zip(box, "N.ZIP", archive);
    const struct {
        const char* locale;
        std::string first, second;
    } cases[] = {
        {"C", "  H?2JI.TXT\r\n", "  CAF?.TXT\r\n"},
        {"C.UTF-8", "  H\xc2\xa2" "2JI.TXT\r\n", "  CAF\xc3\xa9.TXT\r\n"},
    };
    for (const auto& c : cases) {
        harness::RunOptions options;
        options.env = {{"LANG", c.locale}};
        const harness::RunResult r = run(box, {"-v", "N"}, options);
        EXPECT_EQ(r.exit_code, 0) << c.locale;
        EXPECT_EQ(r.output.find('\x9b'), std::string::npos) << c.locale;
        EXPECT_NE(r.output.find(c.first), std::string::npos) << c.locale << ": " << r.output;
        EXPECT_NE(r.output.find(c.second), std::string::npos) << c.locale << ": " << r.output;
    }
}

}  // namespace
