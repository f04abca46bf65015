// Reading the directory: the end-record search, the comment, the signature scan
// and archives that are not ZIP archives.
#include "common.h"

namespace {

using unkavro_test::banner;
using unkavro_test::opening;
using unkavro_test::run;
using unkavro_test::stored;

std::string not_zip(const std::string& path) {
    return "UNKAVRO: Warning! " + path + " is not a ZIP archive, or it is damaged\r\n";
}

std::string tested(const std::string& name) {
    return " Testing: " + name + "  " + std::string(12 - name.size(), ' ') + "OK\r\n";
}

zipbuild::Archive two_members() {
    zipbuild::Archive a;
    a.members = {stored("A.TXT", "alpha"), stored("B.TXT", "beta")};
    return a;
}

// An end record with no entries and no comment.
std::string empty_end_record() { return std::string("PK\x05\x06", 4) + std::string(18, '\0'); }

struct ArchiveCase {
    const char* what;
    std::string bytes;
    int exit_code;
    std::string after_opening;  // output after the banner and the searching line
};

TEST(Directory, EndRecordAndScan) {
    zipbuild::Archive long_comment = two_members();
    long_comment.comment = std::string(1200, 'c');  // the record lies in the second window
    // The record starts 8 bytes before the first window: only the 22-byte overlap
    // of the windows holds it whole.
    zipbuild::Archive straddling = two_members();
    straddling.comment = std::string(1010, 's');

    // A second end record inside the comment: the later one counts, and it has no entries.
    zipbuild::Archive twice = two_members();
    twice.comment = "see " + empty_end_record() + " end";

    // A signature in the last 21 bytes cannot start a record and does not count.
    zipbuild::Archive near_end = two_members();
    near_end.comment = std::string("PK\x05\x06", 4) + "short";

    zipbuild::Archive inserted = two_members();
    inserted.before_central = "junk bytes before the directory";

    // A "P" just before the first central header: the scan from the recorded
    // offset would miss that header, but the directory is found where the end
    // record puts its end.
    zipbuild::Archive p_before = two_members();
    p_before.before_central = "P";
    zipbuild::Archive x_before = two_members();
    x_before.before_central = "X";

    zipbuild::Archive escapes = two_members();
    escapes.comment = "a\x13" "b\x1B" "c";

    const ArchiveCase cases[] = {
        {"21 bytes", empty_end_record().substr(0, 21), 11, not_zip("T.ZIP")},
        {"22 bytes: an empty archive", empty_end_record(), 11, ""},
        {"no end record", std::string(3000, 'x'), 11, not_zip("T.ZIP")},
        {"comment of 1,200 bytes", zipbuild::build(long_comment), 0,
         "Archive comment:\r\n" + std::string(1200, 'c') + "\r\n" + tested("A.TXT") + tested("B.TXT")},
        {"a record across the start of the first window", zipbuild::build(straddling), 0,
         "Archive comment:\r\n" + std::string(1010, 's') + "\r\n" + tested("A.TXT") + tested("B.TXT")},
        {"signature twice", zipbuild::build(twice), 11, ""},
        {"a signature too near the end", zipbuild::build(near_end), 0,
         "Archive comment:\r\n" + near_end.comment + "\r\n" + tested("A.TXT") + tested("B.TXT")},
        {"bytes inserted before the directory", zipbuild::build(inserted), 0, tested("A.TXT") + tested("B.TXT")},
        {"a P before the central header", zipbuild::build(p_before), 0, tested("A.TXT") + tested("B.TXT")},
        {"an X before the central header", zipbuild::build(x_before), 0, tested("A.TXT") + tested("B.TXT")},
        {"Ctrl-S and escape dropped from the comment", zipbuild::build(escapes), 0,
         "Archive comment:\r\nabc\r\n" + tested("A.TXT") + tested("B.TXT")},
    };
    for (const ArchiveCase& c : cases) {
        harness::Sandbox box;
        box.write_file("T.ZIP", c.bytes);
        const harness::RunResult r = run(box, {"-t", "T"});
        const std::string tail = c.exit_code == 11 ? unkavro_test::nothing_done() : "";
        EXPECT_EQ(r.output, opening("T.ZIP") + c.after_opening + tail) << c.what;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    }
}

TEST(Directory, RawCommentKeepsEscapes) {
    harness::Sandbox box;
    zipbuild::Archive a = two_members();
    a.comment = "a\x13" "b\x1B" "c";
    unkavro_test::write_zip(box, "T.ZIP", a);
    harness::RunResult r = run(box, {"-t", "-q", "T", "A.TXT"});
    EXPECT_EQ(r.output, opening("T.ZIP") + "Archive comment:\r\nab\x1B" "c\r\n" + tested("A.TXT"));
    r = run(box, {"-t", "-q", "-q-", "T", "A.TXT"});  // switched off again
    EXPECT_EQ(r.output, opening("T.ZIP") + "Archive comment:\r\nabc\r\n" + tested("A.TXT"));
}

TEST(Directory, LocalHeaderProblems) {
    harness::Sandbox box;
    zipbuild::Archive a;
    a.members = {stored("A.TXT", "alpha"), stored("B.TXT", "beta")};
    a.members[0].local_crc = 0x12345678;  // differs from the directory: warned, extracted all the same
    unkavro_test::write_zip(box, "T.ZIP", a);
    harness::RunResult r = run(box, {"-t", "T"});
    EXPECT_EQ(r.output, opening("T.ZIP") + "UNKAVRO: Warning! Local header does not match directory: A.TXT\r\n" +
                            tested("A.TXT") + tested("B.TXT"));
    EXPECT_EQ(r.exit_code, 1);

    // A member whose data runs past the end of the archive, through the directory.
    zipbuild::Archive damaged;
    damaged.members = {stored("A.TXT", "alpha")};
    damaged.members[0].compressed_size = 1000;
    unkavro_test::write_zip(box, "T.ZIP", damaged);
    r = run(box, {"-t", "T"});
    EXPECT_EQ(r.output, opening("T.ZIP") + "UNKAVRO: Warning! Member overlaps another or the directory, skipping A.TXT\r\n");
    EXPECT_EQ(r.exit_code, 1);
}

TEST(Directory, NotOpenableAndNotFound) {
    harness::Sandbox box;
    box.write_file("A.ZIP", "short");
    box.write_file("B.ZIP", zipbuild::build(two_members()));
    // The loop goes on after an archive that is not a ZIP archive.
    const harness::RunResult r = run(box, {"-t", "*", "B.TXT"});
    EXPECT_EQ(r.output, opening("A.ZIP") + not_zip("A.ZIP") + "\r\nSearching ZIP archive B.ZIP\r\n" +
                            tested("B.TXT"));
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
