// Linux names and paths on the command line: "/" as a directory separator, the
// archive's directory, UTF-8 arguments and host names that differ only in case.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>

#include "dos/files.h"
#include "tests/morva/morva_cli.h"

namespace morva_test {
namespace {

using Strings = std::vector<std::string>;

// Expected exit code when an argument holds a character that code page 437 lacks.
constexpr int NOT_CODE_PAGE_437 = 30;
// Expected exit code when another run still holds the temporary archive open.
constexpr int TEMPORARY_IN_USE = 31;

// One run in a case: `cwd` goes to the harness as the working directory, `args` are written with
// "/" and the backslash form is derived from them.
struct Step {
    std::string cwd;
    Strings args;
};

// Takes its argument by value, so the caller keeps the "/" form: "../W2.MRV" gives "..\W2.MRV" and
// the step's own text stays as it was.
std::string with_backslashes(std::string text) {
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

// The date line of a new archive shows when it was made, which two sandboxes
// need not share.
std::string without_dates(std::string text) {
    // The search resumes at `at + 1` because "Date: " itself stays in the text; starting again at
    // `at` would find the same match for ever.
    for (size_t at = text.find("Date: "); at != std::string::npos; at = text.find("Date: ", at + 1)) {
        // Skips the six characters of "Date: " and swaps the 17 after them. Near the end of the
        // text `replace` takes just what is left, so a short line does no harm.
        text.replace(at + 6, 17, "<date>");
    }
    return text;
}

// Called once for each of the two sandboxes of a case, so that both start out equal. IN.MRV exists
// twice with different contents: a run that dropped the "d/" would open the root's archive and
// extract X.TXT, and the check for X/Y.TXT would fail.
void slash_sandbox(harness::Sandbox& box) {
    ArchiveBuilder outer, inner, tree;
    outer.header().directory("").file("X.TXT", "outer").end();
    inner.header().directory("").file("Y.TXT", "inner").end();
    tree.header().directory("").subdirectory("SUB").directory("SUB").file("Z.TXT", "deep").end();
    put_file(box, "IN.MRV", outer.bytes);
    put_file(box, "d/IN.MRV", inner.bytes);
    put_file(box, "TREE.MRV", tree.bytes);
    put_file(box, "d/a.txt", "alpha");
    put_file(box, "sub/random.bin", noise_bytes(100));
    box.make_dir("X");
}

TEST(Slashes, SeparateDirectoriesExactlyAsBackslashesDo) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> made;  // files the "/" form must have made
    } cases[] = {
        {"archive in a directory", {{"", {"l", "d/IN"}}, {"", {"e", "d/IN", "-dX"}}}, {"X/Y.TXT"}},
        {"archive above, with extension", {{"d", {"a", "../W2.MRV", "*.*"}}, {"d", {"l", "../W2.MRV"}}}, {"W2.MRV"}},
        {"file in a directory", {{"", {"a", "T5", "sub/random.bin"}}, {"", {"t", "T5"}}}, {"T5.MRV"}},
        {"archive above, no extension", {{"d", {"a", "../WORK", "*.*"}}, {"", {"l", "WORK"}}}, {"WORK.MRV"}},
        {"path inside the archive", {{"", {"l", "TREE", "SUB/Z.*"}}, {"", {"e", "TREE", "-dX", "SUB/*.*"}}},
         {"X/Z.TXT"}},
    };
    // The sandboxes are new for each case but shared by its steps, so an "l" or "t" step reads the
    // archive that the "a" step before it made.
    for (const Case& c : cases) {
        harness::Sandbox slashed, backslashed;
        slash_sandbox(slashed);
        slash_sandbox(backslashed);
        for (const Step& step : c.steps) {
            harness::RunOptions options;
            options.cwd = step.cwd;
            Strings other;
            for (const std::string& arg : step.args) other.push_back(with_backslashes(arg));
            const harness::RunResult r = run_morva(slashed, step.args, options);
            const harness::RunResult expected = run_morva(backslashed, other, options);
            // Checked on its own because comparing the two runs is not enough: both could fail in
            // the same way and still agree.
            EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.output;
            EXPECT_EQ(r.exit_code, expected.exit_code) << c.what;
            EXPECT_EQ(without_dates(r.output), without_dates(expected.output)) << c.what;
        }
        // Existence is checked before the contents are compared, so a failure names the file that
        // the "/" form did not make.
        for (const std::string& file : c.made) {
            EXPECT_TRUE(slashed.exists(file)) << c.what << ": " << file;
            EXPECT_EQ(slashed.read_file(file), backslashed.read_file(file)) << c.what;
        }
        // Comparing whole listings also catches a file made under a wrong name or in the wrong
        // place, which the `made` list would not show.
        EXPECT_EQ(slashed.list_dir(), backslashed.list_dir()) << c.what;
        EXPECT_EQ(slashed.list_dir("d"), backslashed.list_dir("d")) << c.what;
    }
}

// The directory "out" does not exist. The expected output goes straight from the banner to the
// error, so nothing about A.TXT may be printed first, and the listing shows that neither a
// directory nor an archive was left behind.
TEST(ArchiveDirectory, AMissingOneIsFoundBeforeAnyWork) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "alpha");
    for (const char* command : {"a", "c"}) {
        const harness::RunResult r = run_morva(box, {command, "out/W3", "A.TXT"});
        EXPECT_EQ(r.exit_code, 8) << command;
        EXPECT_EQ(r.output, BANNER + "Error creating file: OUT\\_MORVA_.$$$\r\n") << command;
        EXPECT_EQ(box.list_dir(), Strings{"A.TXT"}) << command;
    }
}

TEST(ArchiveDirectory, TheTemporaryArchiveIsMadeThere) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "alpha");
    box.make_dir("sub");
    {
        // Another run holds the temporary archive of that directory, not of this one.
        ::setenv("DOS_DRIVE_C", box.root().c_str(), 1);
        // The handle stays open during the runs below; `DOS_DRIVE_C` has to be set by then,
        // because the DOS path "C:\sub" is meant to lie in the sandbox.
        const dos::Result<dos::Handle> held =
            dos::create_new_file("C:\\sub\\_MORVA_.$$$", 0, dos::ACCESS_READ_WRITE | dos::SHARE_DENY_WRITE);
        ASSERT_TRUE(held.ok());
        const harness::RunResult r = run_morva(box, {"a", "sub/W4", "A.TXT"});
        EXPECT_EQ(r.exit_code, TEMPORARY_IN_USE);
        EXPECT_EQ(r.output, BANNER + "Temporary archive in use by another run: SUB\\_MORVA_.$$$\r\n");
        // W5 goes to the root, whose temporary archive nobody holds, so this run succeeds while
        // the one for sub/W4 is refused.
        EXPECT_EQ(run_morva(box, {"a", "W5", "A.TXT"}).exit_code, 0);
        // Closed first, then deleted, so that the repeated run finds the directory free.
        dos::close_file(held.value);
        EXPECT_EQ(dos::delete_file("C:\\sub\\_MORVA_.$$$"), dos::ERROR_NONE);
        ::unsetenv("DOS_DRIVE_C");
    }
    // The same command as the refused one: its success now shows that the held file was the only
    // obstacle.
    EXPECT_EQ(run_morva(box, {"a", "sub/W4", "A.TXT"}).exit_code, 0);
    EXPECT_EQ(box.list_dir("sub"), Strings{"W4.MRV"});
    EXPECT_EQ(box.list_dir(), (Strings{"A.TXT", "W5.MRV", "sub"}));
}

harness::RunOptions utf8_locale() {
    harness::RunOptions options;
    options.env = {{"LANG", "C.UTF-8"}};
    return options;
}

// Follows names both ways: UTF-8 arguments become upper-case code page 437 names in the archive,
// and extraction turns them back into UTF-8 names on the host.
TEST(Utf8Arguments, NamesAreTakenInCodePage437OrRefused) {
    harness::Sandbox box;
    put_file(box, "caf\xC3\xA9.txt", "coffee");
    // The literal is split because a hex escape takes every hex digit that follows: unsplit,
    // "\xBCber" would read "be" as part of the escape.
    put_file(box, "\xC3\xBC" "ber.txt", "over");
    put_file(box, "plain.txt", "plain");
    put_file(box, "\xE2\x82\xAC" "uro.txt", "money");

    // One name, then the names a shell expands "*.txt" to that code page 437 holds.
    harness::RunResult r = run_morva(box, {"a", "v2", "caf\xC3\xA9.txt"}, utf8_locale());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // The small e with acute, C3 A9 in UTF-8, is stored as its capital, which is the single byte
    // 90 in code page 437.
    EXPECT_EQ(outline(box.read_file("V2.MRV")), (Strings{"D:", "F:CAF\x90.TXT", "E"}));
    r = run_morva(box, {"a", "v3", "caf\xC3\xA9.txt", "plain.txt", "\xC3\xBC" "ber.txt"}, utf8_locale());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(outline(box.read_file("V3.MRV")), (Strings{"D:", "F:CAF\x90.TXT", "F:PLAIN.TXT", "F:\x9A" "BER.TXT", "E"}));

    // A name typed in lower case selects its entry; extracted, it is a UTF-8 host name.
    box.make_dir("OUT");
    r = run_morva(box, {"e", "v3", "-dOUT", "caf\xC3\xA9.txt"}, utf8_locale());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // Byte 90 comes back as C3 89, the UTF-8 form of the capital; the lower case of the original
    // host name is not restored.
    EXPECT_EQ(box.list_dir("OUT"), Strings{"CAF\xC3\x89.TXT"});
    EXPECT_EQ(box.read_file("OUT/CAF\xC3\x89.TXT"), "coffee");

    // A name the code page cannot hold is refused, never left out.
    r = run_morva(box, {"a", "v4", "plain.txt", "\xE2\x82\xAC" "uro.txt"}, utf8_locale());
    EXPECT_EQ(r.exit_code, NOT_CODE_PAGE_437);
    // The three UTF-8 bytes of the euro sign are shown as one "?", not as three.
    EXPECT_EQ(r.output, BANNER + "Name not in code page 437: ?uro.txt\r\n");
    // plain.txt could have been stored, but one refused name stops the whole run before an archive
    // exists.
    EXPECT_FALSE(box.exists("V4.MRV"));

    // Outside a UTF-8 locale the bytes are code page 437 already.
    r = run_morva(box, {"a", "v6", "\x81" "ber.txt"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(outline(box.read_file("V6.MRV")), (Strings{"D:", "F:\x9A" "BER.TXT", "E"}));
}

// The stored content tells which host file was picked, since the entry name alone cannot: typing
// notes.txt, the exact host name of one file, stores the other one.
TEST(CaseOnlyNames, ADosNameFindsOneFile) {
    harness::Sandbox box;
    put_file(box, "notes.txt", "lower");
    put_file(box, "Notes.TXT", "mixed");
    // Notes.TXT comes first in byte order and keeps the DOS name; notes.txt is NOTES~1.TXT.
    struct Case {
        const char* spec;
        const char* entry;
        const char* content;
    } cases[] = {
        {"notes.txt", "NOTES.TXT", "mixed"},
        {"NOTES~1.TXT", "NOTES~1.TXT", "lower"},
    };
    for (const Case& c : cases) {
        const harness::RunResult r = run_morva(box, {"a", "v1", c.spec});
        EXPECT_EQ(r.exit_code, 0) << c.spec << r.output;
        EXPECT_EQ(outline(box.read_file("V1.MRV")), (Strings{"D:", std::string("F:") + c.entry, "E"})) << c.spec;
        box.make_dir("OUT");
        EXPECT_EQ(run_morva(box, {"e", "v1", "-dOUT"}).exit_code, 0);
        EXPECT_EQ(box.read_file(std::string("OUT/") + c.entry), c.content) << c.spec;
        // Archive and output directory go after each pass; otherwise the second "a" would add to
        // the first pass's archive and the outline would show two files.
        std::filesystem::remove_all(box.path("OUT"));
        std::filesystem::remove(box.path("V1.MRV"));
    }
}

// Host files named like devices (any of the reserved names, with any extension,
// in any case) would open as the device: they are left out with a warning, the
// other files are added and the run ends as failed. An archive name that is a
// device is refused, and a host archive named so is not read as the device.
TEST(DeviceNames, HostFilesNamedLikeDevicesAreLeftOut) {
    constexpr int FILES_LEFT_OUT = 40;
    harness::Sandbox box;
    const Strings devices = {"nul.txt", "aux.h", "CON", "prn.c", "Com1.bin", "lpt4.x"};
    for (const std::string& name : devices) put_file(box, name, "bytes of " + name);
    put_file(box, "a.h", "alpha");
    harness::RunResult r = run_morva(box, {"a", "y", "*.*", "-m0"});
    EXPECT_EQ(r.exit_code, FILES_LEFT_OUT) << r.output;
    for (std::string name : devices) {
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_NE(r.output.find(crlf("Device name, not added: " + name + "\n")), std::string::npos) << name;
    }
    EXPECT_EQ(outline(box.read_file("Y.MRV")), (Strings{"D:", "F:A.H", "E"}));
    EXPECT_NE(run_morva(box, {"e", "y", "-s"}).output.find("alpha"), std::string::npos);

    // Only a device-named file: nothing to add.
    r = run_morva(box, {"a", "z", "NUL.TXT"});
    EXPECT_EQ(r.exit_code, 18);
    EXPECT_EQ(r.output, BANNER + crlf("Device name, not added: NUL.TXT\nFile not found!\n"));
    EXPECT_FALSE(box.exists("Z.MRV"));

    struct Case {
        Strings args;
        int exit_code;
        std::string message;
    } cases[] = {
        {{"a", "nul", "A.H"}, 8, "Error creating file: NUL.MRV\n"},
        {{"c", "AUX.MRV", "A.H"}, 8, "Error creating file: AUX.MRV\n"},
        {{"del", "con", "A.H"}, 9, "Error opening file: CON.MRV\n"},
        {{"rd", "lpt1", "SUB"}, 9, "Error opening file: LPT1.MRV\n"},
    };
    for (const Case& c : cases) {
        r = run_morva(box, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[1];
        EXPECT_EQ(r.output, BANNER + crlf(c.message)) << c.args[1];
    }

    // A host archive named like a device is skipped; the others of the series are read.
    box.write_file("nul.mrv", box.read_file("Y.MRV"));
    r = run_morva(box, {"t", "*"});
    EXPECT_EQ(r.exit_code, FILES_LEFT_OUT) << r.output;
    EXPECT_NE(r.output.find(crlf("Device name, not read: NUL.MRV\n")), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(crlf("Testing archive: Y.MRV")), std::string::npos) << r.output;
    EXPECT_EQ(box.list_dir(), (Strings{"CON", "Com1.bin", "Y.MRV", "a.h", "aux.h", "lpt4.x", "nul.mrv", "nul.txt", "prn.c"}));
}

}  // namespace
}  // namespace morva_test
