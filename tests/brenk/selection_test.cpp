// File selection: what a specification finds, list files with their directory
// lines, the path slots, the size of the list, and the files never taken.
#include <gtest/gtest.h>

#include "tests/brenk/brenk_cli.h"

namespace brenk_test {
namespace {

std::string added(const std::vector<std::string>& names) {
    std::string lines;
    for (const std::string& name : names) lines += stored_line("Adding:   ", name);
    return lines;
}

TEST(Selection, HiddenAndSystemFilesAreNotFound) {
    harness::Sandbox box;
    if (!box.has_xattrs()) GTEST_SKIP() << "no extended attributes for hidden and system";
    put_file(box, "A.TXT", "a\n");
    put_file(box, "HID.TXT", "h\n");
    put_file(box, "SYS.TXT", "s\n");
    put_file(box, "RO.TXT", "r\n");
    box.set_dos_attributes("HID.TXT", 0x02);
    box.set_dos_attributes("SYS.TXT", 0x04);
    box.set_dos_attributes("RO.TXT", 0x01);
    harness::RunResult r = run_brenk(box, {"a", "t", "*.TXT"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(entry_names(box.read_file("T.ARC")), (std::vector<std::string>{"A.TXT", "RO.TXT"}));
    r = run_brenk(box, {"a", "t", "HID.TXT"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, BANNER + fatal_text("Can't find: HID.TXT"));
}

TEST(Selection, TheArchiveAndItsWorkFileAreNeverTaken) {
    harness::Sandbox box;
    box.make_dir("sub");
    put_file(box, "A.TXT", "a\n");
    // Files with the archive's name and its work name, outside the archive's
    // directory as well.
    put_file(box, "T.ARC", "not an archive");
    put_file(box, "T.$$$", "not a work file");
    const harness::RunResult r = run_brenk(box, {"a", "sub/t"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(entry_names(box.read_file("sub/T.ARC")), std::vector<std::string>{"A.TXT"});

    // An archive alone finds nothing to add.
    harness::Sandbox only;
    put_file(only, "T.ARC", "x");
    EXPECT_EQ(run_brenk(only, {"a", "t"}).output, BANNER + fatal_text("No file(s) found."));
}

TEST(Selection, FilesWithDeviceNamesAreNotTaken) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "a\n");
    put_file(box, "con", "console?\n");
    put_file(box, "nul.txt", "nothing?\n");
    const harness::RunResult r = run_brenk(box, {"a", "t"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, BANNER + "BRENK: Device name, not added: CON\r\n" +
                            "BRENK: Device name, not added: NUL.TXT\r\n" + mode_line("Creating", "T.ARC") +
                            stored_line("Adding:   ", "A.TXT"));
    EXPECT_EQ(entry_names(box.read_file("T.ARC")), std::vector<std::string>{"A.TXT"});
}

TEST(Selection, RepeatedNamesAddTheFirstFound) {
    harness::Sandbox box;
    box.make_dir("d1");
    box.make_dir("d2");
    put_file(box, "d1/X.TXT", "one\n");
    put_file(box, "d2/X.TXT", "two\n");
    put_file(box, "d2/Y.TXT", "y\n");
    const harness::RunResult r = run_brenk(box, {"a", "t", "d1/*.*", "d2\\*.*"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, BANNER + mode_line("Creating", "T.ARC") + added({"X.TXT", "Y.TXT"}));
    const std::vector<Entry> entries = read_entries(box.read_file("T.ARC"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].data, "one\n");
}

// A slot per directory: names of one directory in a row (a shell's expansion of
// one pattern) share one, so any number of them fits.
TEST(Selection, TwentyFourPathSlots) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "a\n");
    std::vector<std::string> args = {"a", "t"};
    for (int i = 0; i < 30; ++i) args.push_back("A.TXT");
    EXPECT_EQ(run_brenk(box, args).exit_code, 0);
    args = {"a", "t"};
    for (int i = 0; i < 24; ++i) {
        std::string path = "D";
        path += std::to_string(i);
        path += "/A.TXT";
        put_file(box, path, "a\n");
        args.push_back(path);
        args.push_back(path);
    }
    EXPECT_EQ(run_brenk(box, args).exit_code, 0);
    args.push_back("A.TXT");
    const harness::RunResult r = run_brenk(box, args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, BANNER + fatal_text("Too Many Paths."));
}

TEST(Selection, ListFiles) {
    struct Case {
        std::string list;
        std::vector<std::string> names;  // added, in order
        std::string fatal;
    };
    // Each directory line after a name takes a path slot; the list file's own
    // argument holds the first.
    std::string slots23, slots24;
    for (int i = 0; i < 23; ++i) slots23 += "A.TXT\r@\r";
    slots24 = slots23 + "A.TXT\r@\r";
    const std::vector<Case> cases = {
        {"a.txt\r@sub\rB.TXT\r\n@\rC.TXT\r", {"A.TXT", "B.TXT", "C.TXT"}, ""},
        {"@sub\r@\rc.txt\r", {"C.TXT"}, ""},  // directory lines before any name share one slot
        {"\r\r*.TXT\r", {"A.TXT", "C.TXT"}, ""},
        {"A.TXT\rC.TXT", {"A.TXT"}, ""},      // a last line without CR is dropped
        {"A.TXT\rsub\\B.TXT\r", {}, "sub/B.TXT - drive/path not allowed in list file name!"},
        {"C:A.TXT\r", {}, "C:A.TXT - drive/path not allowed in list file name!"},
        {"NONE.TXT\r", {}, "Can't find: NONE.TXT"},
        {"@sub\rNONE.TXT\r", {}, "Can't find: sub/NONE.TXT"},
        {slots23 + "C.TXT\r", {"A.TXT", "C.TXT"}, ""},
        {slots24 + "C.TXT\r", {}, "Too Many Paths."},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.make_dir("sub");
        put_file(box, "A.TXT", "a\n");
        put_file(box, "sub/B.TXT", "b\n");
        put_file(box, "C.TXT", "c\n");
        box.write_file("NAMES.LST", c.list);
        const harness::RunResult r = run_brenk(box, {"a", "t", "@NAMES.LST"});
        if (!c.fatal.empty()) {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.output, BANNER + fatal_text(c.fatal)) << c.list;
            EXPECT_FALSE(box.exists("T.ARC"));
            continue;
        }
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output, BANNER + mode_line("Creating", "T.ARC") + added(c.names)) << c.list;
    }
    harness::Sandbox box;
    EXPECT_EQ(run_brenk(box, {"a", "t", "@NOLIST"}).output, BANNER + fatal_text("Can't open list file: NOLIST"));
}

// Only the first 32768 bytes of a list file are read; the names behind the cut
// are not taken, and the run says so and ends with 1.
TEST(Selection, AListFileLongerThan32768BytesIsCutWithAWarning) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "a\n");
    put_file(box, "C.TXT", "c\n");
    std::string list = "A.TXT\r";
    while (list.size() <= 32768) list += std::string(40, ' ') + "\r";
    box.write_file("NAMES.LST", list + "C.TXT\r");
    const harness::RunResult r = run_brenk(box, {"a", "t", "@NAMES.LST"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, BANNER + "BRENK: Only the first 32768 bytes are read of: NAMES.LST\r\n" +
                            mode_line("Creating", "T.ARC") + added({"A.TXT"}));
    EXPECT_EQ(entry_names(box.read_file("T.ARC")), std::vector<std::string>{"A.TXT"});
}

// In a UTF-8 locale the arguments are taken as code page 437, so a host name
// typed as it is shown finds its file; a name the code page cannot hold is
// refused before anything is written.
TEST(Selection, ArgumentsFromAUtf8Locale) {
    harness::Sandbox box;
    put_file(box, "caf\xC3\xA9.txt", "coffee\n");
    put_file(box, "\xE2\x82\xAC.txt", "euro\n");
    harness::RunOptions utf8;
    utf8.env["LANG"] = "C.UTF-8";
    harness::RunResult r = run_brenk(box, {"a", "t", "caf\xC3\xA9.txt"}, utf8);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(entry_names(box.read_file("T.ARC")), std::vector<std::string>{"CAF\x90.TXT"});
    const std::string before = box.read_file("T.ARC");
    struct Refused {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Refused> refusals = {
        {{"a", "t", "\xE2\x82\xAC.txt"}, "Name not in code page 437: ?.txt"},
        {{"-Q", "a", "t", "\xE2\x82\xAC.txt"}, ""},
        // The password is not shown, not even in part.
        {{"ag\xE2\x82\xACuro", "t", "caf\xC3\xA9.txt"}, "Password not in code page 437."},
    };
    for (const Refused& c : refusals) {
        r = run_brenk(box, c.args, utf8);
        EXPECT_EQ(r.exit_code, 1) << c.message;
        EXPECT_EQ(r.output, c.message.empty() ? "" : BANNER + fatal_text(c.message));
        EXPECT_EQ(box.read_file("T.ARC"), before);
        EXPECT_EQ(box.list_dir().size(), 3u);
    }
}

TEST(Selection, AtMost3977Files) {
    harness::Sandbox box;
    box.make_dir("many");
    for (int i = 0; i < 3977; ++i) box.write_file("many/F" + std::to_string(i), "");
    // The list is complete before the archive is opened: a freshen of a missing
    // archive gets that far with 3977 files.
    harness::RunResult r = run_brenk(box, {"f", "t", "many/*"});
    EXPECT_EQ(r.output, BANNER + fatal_text("Can't open: T.ARC"));
    box.write_file("many/F3977", "");
    r = run_brenk(box, {"f", "t", "many/*"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, BANNER + fatal_text("Too many files."));
    EXPECT_EQ(box.list_dir(), std::vector<std::string>{"many"});
}

}  // namespace
}  // namespace brenk_test
