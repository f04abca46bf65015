// Command line: option words, help screens, the echo, list files, the archive name
// and the destination.
#include "common.h"

namespace {

using unkavro_test::banner;
using unkavro_test::opening;
using unkavro_test::run;
using unkavro_test::stored;

// The help screens as the user sees them, byte for byte.
const std::string CLOSING_SCREEN =
    "\r\n"
    "Exit codes: 0 done, 1 warnings, 4 or 8 out of memory, 9 archive or list\r\n"
    "not found, 10 help shown, 11 nothing to do, 50 disk full.\r\n";

// Serves as the expected output both for -h and for every command line that is refused, so a
// changed help text needs a change here only.
std::string usage() {
    return banner() +
           "\r\n"
           "Usage:  UNKAVRO [options] archive[.ZIP] [destination/] [file...] [@list]\r\n"
           "\r\n"
           "  -c[m]        extract to the console ([m] stop at each screen and member)\r\n"
           "  -d           keep the stored paths and make the directories they need\r\n"
           "  -e[cdenps]   extract in order of crc, date, extension, name, percent, size\r\n"
           "  -f           freshen: only replace existing files that are older\r\n"
           "  -n           extract only members newer than the files on disk\r\n"
           "  -o           overwrite existing files without asking\r\n"
           "  -J[hrs]      restore the hidden, read-only, system attribute (-j: don't)\r\n"
           "  -p[abc1234]  extract to the printer: a cooked, b raw, c serial, 1-4 port\r\n"
           "  -q[-]        show the archive comment with escape codes (-q-: without)\r\n"
           "  -s<password> decrypt encrypted members with the password\r\n"
           "  -t           test the members\r\n"
           "  -v[bcdenprs] list the members: b brief, r reverse, other letters sort\r\n"
           "  -$           restore volume labels      -3  no 32-bit processor code\r\n"
           "  -^           echo the command line      -#  messages to NUL (first only)\r\n"
           "  -h           this screen                -l  file names and list files\r\n" +
           CLOSING_SCREEN;
}

// The second help screen, reached by -l. It shares its last lines with usage() through
// CLOSING_SCREEN.
std::string names_screen() {
    return banner() +
           "\r\n"
           "File names\r\n"
           "\r\n"
           "  The archive name may hold wildcards: every matching archive is read.\r\n"
           "  Without an extension the archive name gets .ZIP.\r\n"
           "\r\n"
           "  A destination ends in / or \\, starts with one, holds a drive, or names\r\n"
           "  an existing directory. Output goes there instead of the current one.\r\n"
           "\r\n"
           "  Member names are matched with ? and *; with -d a name without a path\r\n"
           "  matches the last part of the stored name. Without names, *.* is used.\r\n"
           "\r\n"
           "  @LIST reads member names from the file LIST, one per line, up to 79\r\n"
           "  characters each. Several list files may be given.\r\n" +
           CLOSING_SCREEN;
}

struct HelpCase {
    std::vector<std::string> args;
    std::string output;
};

// The sandbox is empty, so a command line that got as far as looking for the archive A would end
// with code 9. Code 10 in each case shows that the words are judged first. One bad letter spoils a
// whole word: in -ecz the c is a valid key and z is not, and in -pa5 the port is outside 1 to 4.
TEST(Options, HelpScreensAndInvalidWords) {
    const HelpCase cases[] = {
        {{"-h"}, usage()},
        {{"-l"}, names_screen()},
        {{}, usage()},
        {{"-t"}, usage()},                 // no archive name
        {{"-k", "A"}, usage()},
        {{"A", "-#"}, usage()},            // -# only as the first argument
        {{"-s", "A"}, usage()},            // empty password
        {{"-ecz", "A"}, usage()},
        {{"-vbz", "A"}, usage()},
        {{"-pa5", "A"}, usage()},
        {{"-", "A"}, usage()},
        {{"-#", "-h"}, ""},                // every message goes to NUL
    };
    harness::Sandbox box;
    for (const HelpCase& c : cases) {
        const harness::RunResult r = run(box, c.args);
        EXPECT_EQ(r.exit_code, 10) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.output, c.output) << ::testing::PrintToString(c.args);
    }
}

TEST(Options, EchoMasksThePasswordAndTildeActsAsCaret) {
    harness::Sandbox box;
    // A long pattern is echoed whole and taken like any other.
    const std::string long_pattern(400, 'L');
    // Each password character is echoed as one star, so Secret gives six. The archive does not
    // exist on purpose: the run ends right after the echo, with the name already completed to
    // ARCH.ZIP. The 400 characters bring no "Name too long", unlike an overlong archive name or
    // destination.
    const harness::RunResult r = run(box, {"-~", "-sSecret", "ARCH", "*.TXT", long_pattern});
    EXPECT_EQ(r.exit_code, 9);
    EXPECT_EQ(r.output, banner() + "Command line: -~ -s****** ARCH *.TXT " + long_pattern + "\r\n" +
                            "\r\nUNKAVRO: No archive matches ARCH.ZIP\r\n");
}

TEST(Options, DoIsKeepPathsOnly) {
    harness::Sandbox box;
    zipbuild::Archive a;
    a.members = {stored("D/A.TXT", "new")};
    unkavro_test::write_zip(box, "ARCH.ZIP", a);
    box.make_dir("D");
    box.write_file("D/A.TXT", "old");
    harness::RunOptions o;
    // A single key without a line end answers the question, and the program echoes it. Refusing
    // the only member leaves nothing done, which gives exit code 11 rather than 0.
    o.input = "n";
    const harness::RunResult r = run(box, {"-do", "ARCH"}, o);
    // The path was kept, and the o of the word did not turn on overwriting.
    EXPECT_EQ(r.output, opening("ARCH.ZIP") + "UNKAVRO: Warning! D/A.TXT exists. Overwrite (y/n)? n\r\n" +
                            unkavro_test::nothing_done());
    EXPECT_EQ(r.exit_code, 11);
    EXPECT_EQ(box.read_file("D/A.TXT"), "old");
}

// XB.TXT is there for the list line of 100 characters: if the 80th character, an X, were carried
// over to the next entry instead of dropped, that entry would read XB.TXT and select the wrong
// member.
zipbuild::Archive four_members() {
    zipbuild::Archive a;
    a.members = {stored("A.TXT", "a"), stored("B.TXT", "b"), stored("C.TXT", "c"), stored("XB.TXT", "x")};
    return a;
}

// Names are padded to 12 characters, the length of a full 8.3 name, followed by two spaces. The
// size check is needed because 12 - name.size() is unsigned and would wrap to a huge count for a
// longer name.
std::string tested(const std::string& name) {
    return " Testing: " + name + "  " + std::string(name.size() < 12 ? 12 - name.size() : 0, ' ') + "OK\r\n";
}

// The list is the raw content of the file, line ends included; selected holds the members in
// archive order, as the program tests them.
struct ListCase {
    const char* what;
    std::string list;
    std::vector<std::string> selected;
};

TEST(Options, ListFileEntries) {
    // The string literals are split after \x1A and \xFF because a hex escape takes in every hex
    // digit that follows, and the B or C of the file name would become part of it. The lower-case
    // c.txt selects C.TXT, so entries match regardless of case. In the long line, 5 characters and
    // 74 spaces make up the 79 that are kept.
    const ListCase cases[] = {
        {"blanks before entries and trailing blanks are skipped", " \t A.TXT \t\r\n\r\n\tc.txt  \n", {"A.TXT", "C.TXT"}},
        {"Ctrl-Z before an entry ends the list", "A.TXT\r\n\x1A" "B.TXT\r\n", {"A.TXT"}},
        {"byte 0xFF ends an entry and the list", "B.TXT\xFF" "C.TXT\r\n", {"B.TXT"}},
        {"no line end at the end of the file", "XB.TXT", {"XB.TXT"}},
        // 79 characters, the 80th dropped, the rest of the line is the next entry.
        {"a line of 100 characters", "A.TXT" + std::string(74, ' ') + "X" + "B.TXT" + std::string(15, ' '),
         {"A.TXT", "B.TXT"}},
    };
    for (const ListCase& c : cases) {
        harness::Sandbox box;
        unkavro_test::write_zip(box, "ARCH.ZIP", four_members());
        box.write_file("LIST.TXT", c.list);
        // The list file stands before the archive name and does not become it.
        const harness::RunResult r = run(box, {"-t", "@LIST.TXT", "ARCH"});
        std::string expected = opening("ARCH.ZIP");
        for (const std::string& name : c.selected) expected += tested(name);
        EXPECT_EQ(r.output, expected) << c.what;
        EXPECT_EQ(r.exit_code, 0) << c.what;
    }
}

TEST(Options, MissingListFile) {
    harness::Sandbox box;
    // ARCH does not exist either, yet the message names the list file, so lists are read before
    // the archive is looked for.
    const harness::RunResult r = run(box, {"ARCH", "@NOPE.LST"});
    EXPECT_EQ(r.exit_code, 9);
    EXPECT_EQ(r.output, banner() + "\r\nUNKAVRO: Can't open NOPE.LST\r\n");
}

struct NameCase {
    std::vector<std::string> args;
    int exit_code;
    std::string output;
};

// Only a dot in the last part of the path counts as an extension: DIR.X/ARCH still gets .ZIP,
// whereas ARCH.Z is taken as it stands. A backslash is shown as a slash. The pattern "*" becomes
// "*.ZIP" and finds the two archives of the current directory but not the one inside DIR.X; the
// banner appears once, before the first.
TEST(Options, ArchiveNames) {
    harness::Sandbox box;
    box.make_dir("DIR.X");
    zipbuild::Archive a;
    a.members = {stored("A.TXT", "a")};
    unkavro_test::write_zip(box, "DIR.X/ARCH.ZIP", a);
    unkavro_test::write_zip(box, "ONE.ZIP", a);
    unkavro_test::write_zip(box, "TWO.ZIP", a);
    // With the four characters of .ZIP the name reaches 80, which is refused. The message shows it
    // as typed, without the extension.
    const std::string long_name(76, 'N');
    const NameCase cases[] = {
        {{"-t", "DIR.X/ARCH"}, 0, opening("DIR.X/ARCH.ZIP") + tested("A.TXT")},
        {{"-t", "DIR.X\\ARCH"}, 0, opening("DIR.X/ARCH.ZIP") + tested("A.TXT")},
        {{"-t", "DIR.X/ARCH.Z"}, 9, banner() + "\r\nUNKAVRO: No archive matches DIR.X/ARCH.Z\r\n"},
        {{"-t", "*"}, 0, opening("ONE.ZIP") + tested("A.TXT") + "\r\nSearching ZIP archive TWO.ZIP\r\n" + tested("A.TXT")},
        {{"-t", long_name}, 9, banner() + "\r\nUNKAVRO: Name too long: " + long_name + "\r\n"},
    };
    for (const NameCase& c : cases) {
        const harness::RunResult r = run(box, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.output, c.output) << ::testing::PrintToString(c.args);
    }
}

// When written is empty, shown is not looked at; the test then checks for exit code 11 and an
// empty OUT.
struct DestinationCase {
    std::vector<std::string> args;
    std::string written;  // where A.TXT lands, "" for nowhere
    std::string shown;    // the output path as the message shows it
};

// NEW/ is a destination by its slash alone, though no such directory exists. OU? would fit OUT on
// the disk, but wildcards are not tried against directories, so it becomes a member pattern that
// A.TXT does not match.
TEST(Options, DestinationRules) {
    const DestinationCase cases[] = {
        {{"ARCH", "OUT"}, "OUT/A.TXT", "OUT/A.TXT"},  // an existing directory
        {{"ARCH", "OUT/"}, "OUT/A.TXT", "OUT/A.TXT"},
        {{"ARCH", "\\OUT"}, "OUT/A.TXT", "/OUT/A.TXT"},  // from the root of drive C:
        {{"ARCH", "C:OUT"}, "OUT/A.TXT", "C:OUT/A.TXT"},
        {{"ARCH", "NEW/", "OUT"}, "OUT/A.TXT", "OUT/A.TXT"},  // a later destination replaces an earlier one
        {{"ARCH", "OU?"}, "", ""},                   // a wildcard makes it a pattern
        {{"ARCH", "NONE"}, "", ""},                  // not a directory: a pattern
    };
    for (const DestinationCase& c : cases) {
        // Each case gets its own sandbox, as an A.TXT left in OUT by an earlier case would bring
        // up the overwrite question.
        harness::Sandbox box;
        zipbuild::Archive a;
        a.members = {stored("A.TXT", "a")};
        unkavro_test::write_zip(box, "ARCH.ZIP", a);
        box.make_dir("OUT");
        const harness::RunResult r = run(box, c.args);
        if (c.written.empty()) {
            EXPECT_EQ(r.exit_code, 11) << ::testing::PrintToString(c.args);
            EXPECT_EQ(box.list_dir("OUT").size(), 0u);
        } else {
            EXPECT_EQ(r.exit_code, 0) << ::testing::PrintToString(c.args);
            EXPECT_EQ(r.output, opening("ARCH.ZIP") + " Extracting: " + c.shown + "  \r\n")
                << ::testing::PrintToString(c.args);
            EXPECT_EQ(box.read_file(c.written), "a");
        }
    }
}

TEST(Options, DestinationTooLong) {
    harness::Sandbox box;
    zipbuild::Archive a;
    a.members = {stored("A.TXT", "a")};
    unkavro_test::write_zip(box, "ARCH.ZIP", a);
    // The colon makes the word a destination, not a pattern. The archive exists, so the length
    // alone causes the failure, and it is reported before the archive is opened: the banner stands
    // without the line that announces an archive.
    const std::string destination(79, 'D');  // with the colon: 80 characters
    const harness::RunResult r = run(box, {"ARCH", destination + ":"});
    EXPECT_EQ(r.exit_code, 9);
    EXPECT_EQ(r.output, banner() + "\r\nUNKAVRO: Name too long: " + destination + ":\r\n");
}

}  // namespace
