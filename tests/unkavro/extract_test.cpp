// Extraction to files: the overwrite rules and prompt, attributes, directories,
// unsafe names, volume labels, the full disk; and the console and printer targets.
#include <filesystem>

#include "common.h"

namespace {

using unkavro_test::opening;
using unkavro_test::run;
using unkavro_test::stored;

const std::string OVERWRITE = "UNKAVRO: Warning! A.TXT exists. Overwrite (y/n)? ";

// The two blanks before the line end are where a verdict goes: a good member gets none, while a
// CRC error is printed right after them.
std::string extracting(const std::string& path) { return " Extracting: " + path + "  \r\n"; }

// The name is filled up to width and two more blanks follow, so "A.TXT" has 7 + 2 = 9 blanks
// before OK. The size test is needed because the subtraction is unsigned: a 17-character name
// against width 12 would wrap to a huge count instead of giving no padding.
std::string tested(const std::string& name, size_t width = 12) {
    return " Testing: " + name + "  " + std::string(name.size() < width ? width - name.size() : 0, ' ') + "OK\r\n";
}

// Replaces any T.ZIP already in the box. The members are stored in the order given, and the
// expected outputs rely on the program taking them in that order.
harness::Sandbox& with_archive(harness::Sandbox& box, const std::vector<zipbuild::Member>& members) {
    zipbuild::Archive a;
    a.members = members;
    unkavro_test::write_zip(box, "T.ZIP", a);
    return box;
}

TEST(Overwrite, PromptFromAPipeIgnoresOtherKeys) {
    harness::Sandbox box;
    with_archive(box, {stored("A.TXT", "new")});
    box.write_file("A.TXT", "old");
    harness::RunOptions o;
    // Neither "x" nor "?" is echoed or taken as an answer. "Y" is accepted in upper case and
    // echoed as "y".
    o.input = "x?Y";
    const harness::RunResult r = run(box, {"T"}, o);
    EXPECT_EQ(r.output, opening("T.ZIP") + OVERWRITE + "y\r\n" + extracting("A.TXT"));
    EXPECT_EQ(r.exit_code, 0);  // the question is no warning
    EXPECT_EQ(box.read_file("A.TXT"), "new");
}

TEST(Overwrite, PromptFromATerminal) {
    harness::Sandbox box;
    with_archive(box, {stored("A.TXT", "new")});
    box.write_file("A.TXT", "old");
    harness::RunOptions o;
    o.input = "zN";  // an ignored key, then the answer
    o.use_pty = true;
    const harness::RunResult r = run(box, {"T"}, o);
    // Searches instead of comparing the whole output, so other text of a terminal run does not
    // matter. The answer must still follow the prompt directly, which shows that "z" was not
    // echoed.
    EXPECT_NE(r.output.find(OVERWRITE + "n"), std::string::npos) << r.output;
    EXPECT_EQ(r.exit_code, 11);  // the only member was declined
    EXPECT_EQ(box.read_file("A.TXT"), "old");
}

// Hidden, system and archive live in extended attributes: without them those
// rules cannot be seen. Skipped on such a file system, but a CI run fails, as it
// does for a missing peer tool.
#define REQUIRE_XATTRS(box, what)                                                          \
    do {                                                                                   \
        if (!(box).has_xattrs()) {                                                         \
            if (harness::in_ci()) FAIL() << "no extended attributes in CI: " << (what);    \
            GTEST_SKIP() << "no extended attributes here: " << (what);                     \
        }                                                                                  \
    } while (0)

// Covers the hidden bit 0x02, the system bit 0x04 and both together. Such a file must be asked
// about like an ordinary one, not silently replaced or reported as missing.
TEST(Overwrite, HiddenAndSystemFilesAreAskedAbout) {
    for (const uint8_t attributes : {0x02, 0x04, 0x06}) {
        harness::Sandbox box;
        // The macro leaves the test function by its own return, so it has to stand in the test
        // body. A skip ends the whole test and not just this round of the loop.
        REQUIRE_XATTRS(box, "hidden and system files not checked");
        with_archive(box, {stored("A.TXT", "new")});
        box.write_file("A.TXT", "old");
        box.set_dos_attributes("A.TXT", attributes);
        harness::RunOptions o;
        o.input = "n";
        const harness::RunResult r = run(box, {"T"}, o);
        // The braces turn the byte into an int. Streamed as uint8_t it would print as a control
        // character in the failure message.
        EXPECT_EQ(r.output, opening("T.ZIP") + OVERWRITE + "n\r\n" + unkavro_test::nothing_done()) << int{attributes};
        EXPECT_EQ(r.exit_code, 11) << int{attributes};
        EXPECT_EQ(box.read_file("A.TXT"), "old") << int{attributes};
    }
}

// Says how the file on disk compares with the member. OLDER differs in the date alone and
// EARLIER_TIME_SAME_DATE in the time alone, so a comparison that ignores either half fails a case.
enum FileAge { OLDER, SAME, NEWER, EARLIER_TIME_SAME_DATE };

// The flag written decides both expectations: the content becomes "new" with exit code 0, or stays
// "old" with exit code 11.
struct FreshenCase {
    std::vector<std::string> options;
    FileAge existing;  // the file on disk against the member
    bool written;
};

// No input is supplied, and at the end of input the prompt answers no. A case that stopped to ask
// would therefore leave "old" in place, so the rows expecting a write also show that -o, -n and -f
// replace a file without asking.
TEST(Overwrite, OverwriteNewerAndFreshen) {
    const uint16_t date = zipbuild::dos_date(1991, 3, 5);
    const uint16_t time = zipbuild::dos_time(12, 0, 0);
    // The pairs with -o and -n show that -n still limits -o: a newer file on disk is kept although
    // overwriting is allowed.
    const FreshenCase cases[] = {
        {{"-o"}, NEWER, true},
        {{"-o", "-n"}, NEWER, false},
        {{"-o", "-n"}, OLDER, true},
        {{"-n"}, SAME, false},  // equal date and time: not newer
        {{"-n"}, OLDER, true},
        {{"-n"}, EARLIER_TIME_SAME_DATE, true},
        {{"-f"}, OLDER, true},
        {{"-f"}, NEWER, false},
    };
    for (const FreshenCase& c : cases) {
        harness::Sandbox box;
        zipbuild::Member m = stored("A.TXT", "new");
        m.date = date;
        m.time = time;
        with_archive(box, {m});
        box.write_file("A.TXT", "old");
        // The date is set after the content, because writing the file would give it the current
        // time again.
        switch (c.existing) {
            case OLDER: box.set_dos_time("A.TXT", zipbuild::dos_date(1990, 1, 1), time); break;
            case SAME: box.set_dos_time("A.TXT", date, time); break;
            case NEWER: box.set_dos_time("A.TXT", zipbuild::dos_date(1992, 1, 1), time); break;
            case EARLIER_TIME_SAME_DATE: box.set_dos_time("A.TXT", date, zipbuild::dos_time(11, 0, 0)); break;
        }
        std::vector<std::string> args = c.options;
        // Puts the archive name in front, as in "T -o -n", so these runs also check that options
        // are accepted after it.
        args.insert(args.begin(), "T");
        const harness::RunResult r = run(box, args);
        EXPECT_EQ(box.read_file("A.TXT"), c.written ? "new" : "old") << ::testing::PrintToString(c.options);
        EXPECT_EQ(r.exit_code, c.written ? 0 : 11) << ::testing::PrintToString(c.options);
    }
}

// With no A.TXT on disk there is no date to compare. -n then creates the file, while -f just
// refreshes files that exist, so it creates nothing and the run ends with 11.
TEST(Overwrite, MissingFiles) {
    struct Case {
        std::vector<std::string> args;
        bool created;
    };
    const Case cases[] = {{{"T", "-n"}, true}, {{"T", "-f"}, false}, {{"T", "-o", "-n"}, true}};
    for (const Case& c : cases) {
        harness::Sandbox box;
        with_archive(box, {stored("A.TXT", "new")});
        const harness::RunResult r = run(box, c.args);
        EXPECT_EQ(box.exists("A.TXT"), c.created) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.exit_code, c.created ? 0 : 11);
    }
}

// Without options a restored file gets just the archive bit 0x20. -J with letters lets further
// bits of the member through, and -j takes letters away again: "-JRH" with "-jr" leaves hidden,
// 0x20 + 0x02 = 0x22. A bare -J names no bit and changes nothing.
TEST(Extract, DateTimeAndAttributes) {
    struct Case {
        std::vector<std::string> options;
        // The high byte names the host system. It is 0, for DOS, in the value 10 and 3 in 0x0314,
        // where the bits are ignored in spite of -Jhrs.
        uint16_t version_made_by;
        uint8_t attributes;
    };
    const Case cases[] = {
        {{}, 10, 0x20},
        {{"-Jrh"}, 10, 0x23},
        {{"-JRH", "-jr"}, 10, 0x22},
        {{"-J"}, 10, 0x20},
        {{"-Jhrs", "-jx"}, 10, 0x27},
        {{"-Jhrs"}, 0x0314, 0x20},  // made on another host: the attributes are not DOS ones
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        REQUIRE_XATTRS(box, "restored attributes not checked");
        zipbuild::Member m = stored("A.TXT", "data");
        // Archive 0x20, system 0x04, hidden 0x02 and read-only 0x01 are all set, so a bit missing
        // from the result was held back by the options or the host.
        m.external_attributes = 0x27;
        m.version_made_by = c.version_made_by;
        m.date = zipbuild::dos_date(1991, 3, 5);
        m.time = zipbuild::dos_time(13, 14, 16);
        with_archive(box, {m});
        std::vector<std::string> args = c.options;
        args.push_back("T");
        const harness::RunResult r = run(box, args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(box.dos_attributes("A.TXT"), c.attributes) << ::testing::PrintToString(c.options);
        uint16_t date = 0, time = 0;
        box.get_dos_time("A.TXT", date, time);
        EXPECT_EQ(date, m.date);
        EXPECT_EQ(time, m.time);
    }
}

TEST(Extract, DirectoriesWithKeepPaths) {
    harness::Sandbox box;
    // Only "/" marks a directory to make: a backslash in a stored name does not.
    with_archive(box, {stored("A/B/F.TXT", "f"), stored("D/", ""), stored("E\\F.TXT", "e")});
    // OUT does not exist yet: with -d the run has to make it as well as A and B below it.
    harness::RunResult r = run(box, {"-d", "T", "OUT/"});
    EXPECT_EQ(r.output, opening("T.ZIP") + extracting("OUT/A/B/F.TXT") +
                            "UNKAVRO: Warning! Can't create OUT/D/\r\n" +
                            "UNKAVRO: Warning! Can't create OUT/E\\F.TXT\r\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.read_file("OUT/A/B/F.TXT"), "f");
    // The directory is there although its member was warned about. Its path is made first, and the
    // empty name after the last "/" cannot be created as a file.
    EXPECT_TRUE(std::filesystem::is_directory(box.path("OUT/D")));
    EXPECT_FALSE(box.exists("OUT/E"));

    // Without -d the directories are neither kept nor made.
    harness::Sandbox flat;
    with_archive(flat, {stored("A/B/F.TXT", "f")});
    flat.make_dir("OUT");
    r = run(flat, {"T", "OUT/"});
    EXPECT_EQ(r.output, opening("T.ZIP") + extracting("OUT/F.TXT"));
    EXPECT_EQ(flat.read_file("OUT/F.TXT"), "f");
}

// Refused names must leave no trace, and the run must go on to the next member.
TEST(Extract, UnsafeNamesAreRefused) {
    struct Case {
        std::string name;
        // When false the directories are dropped, but just at "/": "..\EVIL.TXT" stays whole and
        // "A/.." is reduced to "..", so both still have to be refused.
        bool keep_paths;
    };
    const Case cases[] = {
        {"../EVIL.TXT", true},     {"/EVIL.TXT", true},        {"C:EVIL.TXT", true},
        {"A/../../EVIL.TXT", true}, {"..\\EVIL.TXT", true},     {"A\\..\\..\\EVIL.TXT", true},
        {"..\\EVIL.TXT", false},   {"C:EVIL.TXT", false},      {"A/..", false},
        {"C:/EVIL.TXT", true},
        // These climb and come back, so the path stays inside: only the rule on the
        // name refuses them, with either separator.
        {"A/../B.TXT", true},      {"A\\..\\B.TXT", true},    {"A\\..\\B.TXT", false},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.make_dir("OUT");
        // A exists beforehand so that paths through it could really be resolved. Otherwise a name
        // such as A/../../EVIL.TXT might fail for want of the directory and not because of the
        // rule.
        box.make_dir("OUT/A");
        // The second member shows that a refusal skips one member and does not end the run.
        with_archive(box, {stored(c.name, "evil"), stored("OK.TXT", "ok")});
        std::vector<std::string> args = {"-o", "T", "OUT/"};
        if (c.keep_paths) args.insert(args.begin(), "-d");
        const harness::RunResult r = run(box, args);
        EXPECT_EQ(r.output, opening("T.ZIP") + "UNKAVRO: Warning! Unsafe path, skipping " + c.name + "\r\n" +
                                extracting("OUT/OK.TXT"))
            << c.name;
        EXPECT_EQ(r.exit_code, 1);
        // A name that climbed out of OUT, such as ../EVIL.TXT, would appear in this listing beside
        // T.ZIP. The two listings below catch files that landed inside under another name.
        EXPECT_EQ(box.list_dir(""), (std::vector<std::string>{"OUT", "T.ZIP"})) << c.name;
        EXPECT_EQ(box.list_dir("OUT"), (std::vector<std::string>{"A", "OK.TXT"})) << c.name;
        EXPECT_TRUE(box.list_dir("OUT/A").empty()) << c.name;
    }
}

// Two links lead out of OUT, one to a directory and one to a file, and a third stays inside. The
// first two must be refused even with -o, while a member stored through the third is written to
// the directory it points to.
TEST(Extract, SymbolicLinksOutOfTheDestinationAreNotFollowed) {
    harness::Sandbox box;
    box.make_dir("OUT");
    box.make_dir("OUT/SUB");
    box.make_dir("OUTSIDE");
    box.write_file("OUTSIDE/VICTIM.TXT", "victim");
    // A relative link is resolved from the directory that holds it, so "../OUTSIDE" seen from OUT
    // is the sandbox's own OUTSIDE directory.
    std::filesystem::create_symlink("../OUTSIDE", box.path("OUT/LINK"));
    std::filesystem::create_symlink("../OUTSIDE/VICTIM.TXT", box.path("OUT/FILE.TXT"));
    std::filesystem::create_symlink("SUB", box.path("OUT/IN"));
    with_archive(box, {stored("LINK/F.TXT", "evil"), stored("LINK/NEW/F.TXT", "evil"), stored("FILE.TXT", "evil"),
                       stored("IN/G.TXT", "inside")});
    const harness::RunResult r = run(box, {"-d", "-o", "T", "OUT/"});
    EXPECT_EQ(r.output, opening("T.ZIP") + "UNKAVRO: Warning! Unsafe path, skipping LINK/F.TXT\r\n" +
                            "UNKAVRO: Warning! Can't create OUT/LINK/NEW/F.TXT\r\n" +
                            "UNKAVRO: Warning! Unsafe path, skipping FILE.TXT\r\n" + extracting("OUT/IN/G.TXT"));
    // The listing would show a stray F.TXT and also a directory NEW made through the link, which
    // the warnings alone could not rule out.
    EXPECT_EQ(box.list_dir("OUTSIDE"), std::vector<std::string>{"VICTIM.TXT"});
    EXPECT_EQ(box.read_file("OUTSIDE/VICTIM.TXT"), "victim");
    EXPECT_EQ(box.read_file("OUT/SUB/G.TXT"), "inside");
}

TEST(Extract, VolumeLabels) {
    harness::Sandbox box;
    zipbuild::Member label = stored("MYDISK", "");
    // 0x08 is the DOS volume label bit. It marks the member as a disk name without contents.
    label.external_attributes = 0x08;
    zipbuild::Member odd_label = stored("../DISK", "");
    odd_label.external_attributes = 0x08;
    with_archive(box, {label, odd_label});
    // Skipped without a message, even one whose name would be refused.
    harness::RunResult r = run(box, {"-d", "T"});
    EXPECT_EQ(r.output, opening("T.ZIP") + unkavro_test::nothing_done());
    EXPECT_EQ(r.exit_code, 11);
    EXPECT_FALSE(box.exists("MYDISK"));

    // Names MYDISK as the member wanted, which leaves ../DISK out of this run. With -$ the label
    // is set, and no ordinary file may appear.
    r = run(box, {"-$", "T", "MYDISK"});
    EXPECT_EQ(r.output, opening("T.ZIP") + extracting("MYDISK"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(box.exists("MYDISK"));
    EXPECT_NE(box.read_file(".dos-volume-label").find("MYDISK"), std::string::npos);

    // When the label cannot be set, the second attempt, without the label bit,
    // makes an ordinary file of that name.
    harness::Sandbox stuck;
    with_archive(stuck, {label});
    // A directory in place of the file that keeps the label makes setting it fail.
    stuck.make_dir(".dos-volume-label");
    r = run(stuck, {"-$", "T"});
    EXPECT_EQ(r.output, opening("T.ZIP") + extracting("MYDISK"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(stuck.path("MYDISK")));
}

// The full disk ends the run at once: the partial BIG.TXT is removed and NEXT.TXT, though it would
// fit, is not tried.
TEST(Extract, FullDiskRemovesThePartialFile) {
    harness::Sandbox box;
    with_archive(box, {stored("BIG.TXT", std::string(200000, 'b')), stored("NEXT.TXT", "n")});
    harness::RunOptions o;
    // A limit on the size of a file plays the part of the full disk. The member has 200,000 bytes,
    // so writing fails after part of it is out.
    o.file_size_limit = 50000;
    const harness::RunResult r = run(box, {"T"}, o);
    EXPECT_EQ(r.output, opening("T.ZIP") + " Extracting: BIG.TXT  " + "\r\nUNKAVRO: Disk full, removed BIG.TXT\r\n");
    EXPECT_EQ(r.exit_code, 50);
    EXPECT_FALSE(box.exists("BIG.TXT"));
    EXPECT_FALSE(box.exists("NEXT.TXT"));
}

TEST(Extract, AnEndedRunLeavesNoPartialFileAndTheOldFileWhole) {
    // A full disk and a Ctrl-Break in the middle of a member replacing a file.
    struct Case {
        // Names the case in failure messages. The limit or the interrupt is set in options, and
        // exit_code tells the two endings apart, 50 for the disk and 1 for the break.
        const char* what;
        harness::RunOptions options;
        int exit_code;
    };
    Case full{"disk full", {}, 50};
    full.options.file_size_limit = 50000;
    Case broken{"Ctrl-Break", {}, 1};
    broken.options.interrupt_after = " Extracting: BIG.TXT";
    for (const Case& c : {full, broken}) {
        harness::Sandbox box;
        // 16 MiB is far above the 50,000-byte limit and also keeps the run busy long enough for
        // the break to arrive while the member is being written.
        with_archive(box, {stored("BIG.TXT", std::string(16 << 20, 'b'))});
        box.write_file("BIG.TXT", "old");
        const harness::RunResult r = run(box, {"-o", "T"}, c.options);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << ": " << r.output;
        // The old content can survive just when the new data does not go into BIG.TXT before the
        // member is complete.
        EXPECT_EQ(box.read_file("BIG.TXT"), "old") << c.what;
        // Compares the whole directory, so a leftover work file fails the test whatever its name
        // is.
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"BIG.TXT", "T.ZIP"})) << c.what;
    }
}

// Pins both edges of what is handled: version 11 passes and 20 does not, and method 7 is refused
// because imploding, method 6, is the last one known. Each refusal skips one member and the run
// goes on.
TEST(Extract, UnsupportedMembersAreSkipped) {
    harness::Sandbox box;
    zipbuild::Member v20 = stored("V20.TXT", "x");
    v20.version_needed = 20;
    zipbuild::Member m8 = stored("M8.TXT", "x");
    m8.method = 8;
    zipbuild::Member m7 = stored("M7.TXT", "x");  // just past the highest method
    m7.method = 7;
    zipbuild::Member v11 = stored("V11.TXT", "x");  // the highest version handled
    v11.version_needed = 11;
    // Copied from v20 after its version was raised, so it is too new and encrypted at once. The
    // version warning must win, without any question about the password.
    zipbuild::Member locked = v20;  // encrypted as well: the version is looked at first
    locked.name = "V20S.TXT";
    locked.password = "pw";
    with_archive(box, {v20, m8, m7, v11, locked, stored("OK.TXT", "ok")});
    harness::RunResult r = run(box, {"-t", "T"});
    EXPECT_EQ(r.output, opening("T.ZIP") + "UNKAVRO: Warning! Unsupported method or version, skipping V20.TXT\r\n" +
                            "UNKAVRO: Warning! Unsupported method or version, skipping M8.TXT\r\n" +
                            "UNKAVRO: Warning! Unsupported method or version, skipping M7.TXT\r\n" +
                            tested("V11.TXT") +
                            "UNKAVRO: Warning! Unsupported method or version, skipping V20S.TXT\r\n" +
                            tested("OK.TXT"));
    EXPECT_EQ(r.exit_code, 1);
    r = run(box, {"-t", "T", "V20.TXT"});  // a warning, and nothing was done
    EXPECT_EQ(r.exit_code, 11);
}

// The name column is 12 wide, or 40 with -d. "DIR/A.TXT" has 9 characters, so 3 blanks of padding
// and 2 fixed ones come before OK. The 17-character name overflows the narrow column and keeps
// just the fixed two.
TEST(Extract, TestModePadsTheName) {
    harness::Sandbox box;
    with_archive(box, {stored("DIR/A.TXT", "a"), stored("A-LONGER-NAME.TXT", "b")});
    harness::RunResult r = run(box, {"-t", "T"});
    EXPECT_EQ(r.output, opening("T.ZIP") + " Testing: DIR/A.TXT     OK\r\n Testing: A-LONGER-NAME.TXT  OK\r\n");
    r = run(box, {"-t", "-d", "T"});
    EXPECT_EQ(r.output, opening("T.ZIP") + tested("DIR/A.TXT", 40) + tested("A-LONGER-NAME.TXT", 40));
    EXPECT_EQ(box.list_dir(""), std::vector<std::string>{"T.ZIP"});
}

TEST(Extract, SelectionWithKeepPaths) {
    harness::Sandbox box;
    with_archive(box, {stored("DIR/FILE.TXT", "f")});
    // A bare FILE.TXT does not select DIR/FILE.TXT without -d, but with -d it does, in lower case
    // too. A wildcard or a pattern that gives the directory selects it without -d.
    EXPECT_EQ(run(box, {"-t", "T", "FILE.TXT"}).exit_code, 11);
    EXPECT_EQ(run(box, {"-t", "-d", "T", "file.txt"}).exit_code, 0);
    EXPECT_EQ(run(box, {"-t", "T", "*.TXT"}).exit_code, 0);
    EXPECT_EQ(run(box, {"-t", "T", "dir/*.*"}).exit_code, 0);
}

TEST(Console, PlainAndPaged) {
    std::string text;
    // The zero in front of 1 to 9 keeps each line at 9 bytes with its line end, 270 in all, so the
    // offsets 198 and 207 fall on line ends.
    for (int i = 1; i <= 30; ++i) text += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
    harness::Sandbox box;
    with_archive(box, {stored("P.TXT", text)});
    const std::string head = opening("T.ZIP") + " Extracting: P.TXT  to console\r\n\r\n";

    harness::RunResult r = run(box, {"-c", "T"});
    EXPECT_EQ(r.output, head + text + "\r\n");
    EXPECT_EQ(r.exit_code, 0);

    // The percentage is rounded up: 198 of 270 is 73.3 and shows as 74, and 207 of 270 is 76.7 and
    // shows as 77.
    const std::string more = "\r--More-- ";
    const std::string more_close = "  Enter: line  Space: page  Esc: skip";
    // Both prompts are blanked as wide as the More prompt with its percentage: 9 + 37 + 4.
    const std::string wipe = "\r" + std::string(50, ' ') + "\r";
    const std::string end_prompt = "-- End of member, press a key --";
    // Two lines are taken by the heading: the prompt comes after 22 lines (198 of 270 bytes).
    harness::RunOptions o;
    // "q" is ignored at the More prompt and the space shows a page. The 8 lines left fit in it, so
    // the last key, here a control character, answers the end prompt.
    o.input = "q \x01";
    r = run(box, {"-cm", "T"}, o);
    EXPECT_EQ(r.output, head + text.substr(0, 198) + more + "74%" + more_close + wipe + text.substr(198) + "\r" +
                            end_prompt + wipe + "\r\n");
    // Enter shows one more line; escape stops the member, and the verdict still follows.
    o.input = "\r\x1b";
    r = run(box, {"-cm", "T"}, o);
    // After Enter one line of 9 bytes is shown and the prompt returns. Escape then leaves out the
    // rest of the text and the end prompt too.
    EXPECT_EQ(r.output, head + text.substr(0, 198) + more + "74%" + more_close + wipe + text.substr(198, 9) + more +
                            "77%" + more_close + wipe + "\r\n");
    EXPECT_EQ(r.exit_code, 0);
}

// The screen count must follow the lines as displayed: 2 for the heading, 1 for the 80 characters,
// 2 for the 81 and 19 short ones make 24, the same as 2 + 22 in the test above.
TEST(Console, LinesWrapAfterTheEightiethColumn) {
    // 80 characters and a line end take one line, 81 take two: with the two heading
    // lines the More prompt comes after the 19th short line.
    std::string shown = std::string(80, 'x') + "\r\n" + std::string(81, 'y') + "\r\n";
    for (int i = 0; i < 19; ++i) shown += "line\r\n";
    harness::Sandbox box;
    with_archive(box, {stored("W.TXT", shown + "tail\r\n")});
    harness::RunOptions o;
    // One space answers the More prompt and the other the end prompt.
    o.input = "  ";
    const harness::RunResult r = run(box, {"-cm", "T"}, o);
    const std::string head = opening("T.ZIP") + " Extracting: W.TXT  to console\r\n\r\n";
    const std::string prompt = "\r--More-- 98%";
    // Compares just the beginning, up to the first prompt. 82 + 83 + 19 * 6 = 279 of 285 bytes are
    // out by then, 97.9 percent, shown as 98. A wrong line count would move the prompt and break
    // the match.
    EXPECT_EQ(r.output.substr(0, head.size() + shown.size() + prompt.size()), head + shown + prompt);
}

// The letters after -p choose the device and the mode: "c" means a serial port, a digit its
// number, and "b" sends the data without the carriage return and form feed that otherwise end the
// page. COM1 is taken when no number is given.
TEST(Printer, DevicesAndModes) {
    struct Case {
        std::vector<std::string> options;
        std::string device;
        std::string page_end;
    };
    const Case cases[] = {
        {{"-p"}, "PRN", "\r\f"},
        {{"-pa"}, "PRN", "\r\f"},
        {{"-pb"}, "PRN", ""},
        {{"-p2"}, "LPT2", "\r\f"},
        {{"-pc"}, "COM1", "\r\f"},
        {{"-pC3b"}, "COM3", ""},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        with_archive(box, {stored("A.TXT", "print me")});
        harness::RunOptions o;
        // The layer takes the device's target from this variable, so what is "printed" lands in a
        // file the test can read. A wrong device choice would leave that file without the data.
        o.env["DOS_" + c.device] = box.path("printer.out").string();
        std::vector<std::string> args = c.options;
        args.push_back("T");
        const harness::RunResult r = run(box, args, o);
        EXPECT_EQ(r.output, opening("T.ZIP") + " Extracting: A.TXT  to printer\r\n") << c.device;
        EXPECT_EQ(box.read_file("printer.out"), "print me" + c.page_end) << c.device;
    }
    harness::Sandbox box;
    with_archive(box, {stored("A.TXT", "print me")});
    harness::RunOptions o;
    o.env["DOS_PRN"] = "";
    o.env["DOS_LPT1"] = "";
    const harness::RunResult r = run(box, {"-p", "T"}, o);
    // A printer that cannot be opened means the member was not done, so the code is 11 and not the
    // 1 of a plain warning.
    EXPECT_EQ(r.output, opening("T.ZIP") + "UNKAVRO: Warning! Can't open PRN\r\n" + unkavro_test::nothing_done());
    EXPECT_EQ(r.exit_code, 11);
}

// A member whose data disagree with its CRC-32 is warned about and counted for
// every target, not only when testing; what was written stays written.
TEST(Extract, CrcErrorsOnEveryTarget) {
    struct Case {
        std::vector<std::string> options;
        std::string announced;  // the member's line up to the verdict
        std::string written;    // the file that got the member's data
        std::string contents;   // and what it holds afterwards
    };
    const std::string warning = "UNKAVRO: Warning! CRC error\r\n";
    const std::string summary = "\r\nT.ZIP has members with CRC errors\r\n\r\n";
    // The announced texts differ because the verdict follows directly on what was printed before
    // it: after the padding when testing, after the last byte of "alpha" on the console, and in
    // place of the line end for the printer.
    const Case cases[] = {
        {{"-t"}, " Testing: A.TXT         ", "", ""},
        {{}, " Extracting: A.TXT  ", "A.TXT", "alpha"},
        {{"-c"}, " Extracting: A.TXT  to console\r\n\r\nalpha", "", ""},
        {{"-p"}, " Extracting: A.TXT  to printer", "printer.out", "alpha\r\f"},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        zipbuild::Member m = stored("A.TXT", "alpha");
        // Flipping one bit of the true value guarantees a mismatch while the data themselves stay
        // intact.
        m.crc = zipbuild::crc32("alpha") ^ 1;
        with_archive(box, {m});
        harness::RunOptions o;
        o.env["DOS_PRN"] = box.path("printer.out").string();
        std::vector<std::string> args = c.options;
        args.push_back("T");
        const harness::RunResult r = run(box, args, o);
        const std::string what = ::testing::PrintToString(c.options);
        EXPECT_EQ(r.output, opening("T.ZIP") + c.announced + warning + summary) << what;
        EXPECT_EQ(r.exit_code, 1) << what;
        // Testing and console output leave no file to compare, which the table marks with an empty
        // name.
        if (!c.written.empty()) {
            EXPECT_EQ(box.read_file(c.written), c.contents) << what;
        }
    }
}

}  // namespace

namespace {

// Two questions meet the ended input. Both are answered "n", but the explanation follows the first
// alone. B.TXT, which needs no question, is still extracted, and that is why the exit code is 1
// and not 11.
TEST(Overwrite, EndOfInputAnswersNoSaysSoOnceAndTheRunGoesOn) {
    harness::Sandbox box;
    with_archive(box, {stored("A.TXT", "new"), stored("B.TXT", "b"), stored("C.TXT", "new")});
    box.write_file("A.TXT", "old");
    box.write_file("C.TXT", "old");
    const harness::RunResult r = run(box, {"T"});  // no input at all: a script's </dev/null
    EXPECT_EQ(r.output, opening("T.ZIP") + OVERWRITE + "n\r\nno answer: input ended\r\n" + extracting("B.TXT") +
                            "UNKAVRO: Warning! C.TXT exists. Overwrite (y/n)? n\r\n");
    EXPECT_EQ(r.exit_code, 1) << "a member was skipped";
    EXPECT_EQ(box.read_file("A.TXT"), "old");
    EXPECT_EQ(box.read_file("B.TXT"), "b");
    EXPECT_EQ(box.read_file("C.TXT"), "old");
}

TEST(Overwrite, CtrlCAtThePromptEndsTheRun) {
    harness::Sandbox box;
    with_archive(box, {stored("A.TXT", "new"), stored("B.TXT", "b")});
    box.write_file("A.TXT", "old");
    harness::RunOptions options;
    // The byte a Ctrl-C key sends. It must end the run at the prompt instead of being ignored like
    // other keys or taken as a no, so B.TXT is not reached.
    options.input = "\x03";
    const harness::RunResult r = run(box, {"T"}, options);
    EXPECT_EQ(r.output, opening("T.ZIP") + OVERWRITE + "\r\nUNKAVRO: Interrupted\r\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.read_file("A.TXT"), "old");
    EXPECT_FALSE(box.exists("B.TXT"));
}

// The limit applies to the whole output path, not to the stored name: 74 characters pass on their
// own, 80 do not, and OUTDIR with its separator brings the first name to 6 + 1 + 74 = 81.
TEST(Extract, NamesTooLongForTheOutputPath) {
    harness::Sandbox box;
    const std::string name = std::string(70, 'N') + ".TXT";  // 74 characters: fits alone
    with_archive(box, {stored(name, "n"), stored(std::string(80, 'L'), "l")});
    box.make_dir("OUTDIR");
    harness::RunResult r = run(box, {"-t", "T"});
    EXPECT_EQ(r.output, opening("T.ZIP") + tested(name) + "UNKAVRO: Warning! Name too long: " + std::string(80, 'L') +
                            "\r\n");
    EXPECT_EQ(r.exit_code, 1);
    // Naming the member keeps the 80-character one out of this run. With the one chosen member
    // refused nothing is done, hence 11, where the run before had tested a member and ended with
    // 1.
    r = run(box, {"T", "OUTDIR", name});  // with the destination it takes 81 characters
    EXPECT_EQ(r.output, opening("T.ZIP") + "UNKAVRO: Warning! Name too long: " + name + "\r\n" +
                            unkavro_test::nothing_done());
    EXPECT_EQ(r.exit_code, 11);
    EXPECT_TRUE(box.list_dir("OUTDIR").empty());
}

}  // namespace
