// The command line: the help text and the forms that show it, -zz and -Q, the
// command letters with and without switch characters, the archive name, the
// prefix options and the arguments that are refused before anything is written.
#include <gtest/gtest.h>

#include "tests/brenk/brenk_cli.h"

namespace brenk_test {
namespace {

// Runs the program in throwaway sandboxes and judges it from outside: by its exit code, by its
// exact console output and by what is left in the directory. A run without arguments supplies the
// help text, which later tests compare against, so its full wording is not repeated here. Accepted
// command lines are then checked through the archive they create, refused ones through the absence
// of one. Each test builds its own sandbox, and the table tests that create archives build one per
// case, so no archive from an earlier case can influence the next.
std::string help_output(const harness::Sandbox& box) { return run_brenk(box, {}).output; }

TEST(CommandLine, UnreadableCommandLinesShowTheHelpText) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "hello\n");
    const std::string help = help_output(box);
    // Searching backwards from position 0 can only match at position 0, so this means "starts with
    // the banner".
    ASSERT_EQ(help.rfind(BANNER, 0), 0u);
    EXPECT_NE(help.find("\r\nUsage: BRENK "), std::string::npos);

    const std::vector<std::vector<std::string>> cases = {
        {"-q", "T"},          // the quiet option is upper case only
        {"-ZZ"},              // and so is -zz
        {"AZ", "T"},          // unknown suffix
        {"AG", "T"},          // password suffix without a password
        {"E", "T"},           // unknown command letter
        {"-", "T"},           // nothing after the switch character
        {"", "T"},
        {"-OT", "-B"},        // prefix options only, no command
        {"Q", "T"},
    };
    // The first argument labels a failure, so a case needs at least one argument, even if it is an
    // empty string.
    for (const auto& args : cases) {
        const harness::RunResult r = run_brenk(box, args);
        EXPECT_EQ(r.exit_code, 1) << args[0];
        EXPECT_EQ(r.output, help) << args[0];
    }
    // All cases share this sandbox, so one listing at the end catches an archive left by any of
    // them.
    EXPECT_EQ(box.list_dir(), std::vector<std::string>{"A.TXT"});
}

TEST(CommandLine, InformationScreenEndsWithTheClosingPartOfTheHelp) {
    harness::Sandbox box;
    const std::string help = help_output(box);
    const harness::RunResult r = run_brenk(box, {"L", "T"});
    EXPECT_EQ(r.exit_code, 1);
    ASSERT_EQ(r.output.rfind(BANNER, 0), 0u);
    EXPECT_EQ(r.output.find("Usage: BRENK"), std::string::npos);
    // The closing part runs from this phrase to the end of the help. If the phrase were missing,
    // substr would throw and the test would fail.
    const std::string closing = help.substr(help.find("Options start with"));
    // Has to stop the test here: with a shorter output the unsigned subtraction below would wrap
    // around.
    ASSERT_GE(r.output.size(), closing.size());
    EXPECT_EQ(r.output.substr(r.output.size() - closing.size()), closing);
}

TEST(CommandLine, ZzPrintsNothingAndEndsWith36QuietRunsSilently) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "hello\n");
    // A valid add command follows -zz, so the missing T.ARC shows that the command was not carried
    // out.
    harness::RunResult r = run_brenk(box, {"-zz", "a", "t"});
    EXPECT_EQ(r.exit_code, 36);
    EXPECT_EQ(r.output, "");
    EXPECT_FALSE(box.exists("T.ARC"));

    // With no output to look at, the archive itself is the proof that the quiet run did its work.
    r = run_brenk(box, {"-Q", "a", "t"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(entry_names(box.read_file("T.ARC")), std::vector<std::string>{"A.TXT"});
}

TEST(CommandLine, CommandFormsAndSwitchCharacters) {
    struct Case {
        std::string command;
        std::string switch_char;  // DOS_SWITCHAR
        bool accepted;
    };
    // Without the variable both "-" and "/" introduce a command; once it is set to "-", "/a" is
    // refused.
    const std::vector<Case> cases = {
        {"a", "", true}, {"-a", "", true}, {"/A", "", true}, {"/a", "-", false}, {"-A", "-", true},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        put_file(box, "A.TXT", "hello\n");
        harness::RunOptions options;
        // An empty string in the table leaves the variable unset rather than setting it to
        // nothing.
        if (!c.switch_char.empty()) options.env["DOS_SWITCHAR"] = c.switch_char;
        const harness::RunResult r = run_brenk(box, {c.command, "test"}, options);
        if (c.accepted) {
            EXPECT_EQ(r.exit_code, 0) << c.command;
            EXPECT_EQ(r.output, BANNER + mode_line("Creating", "TEST.ARC") + stored_line("Adding:   ", "A.TXT"))
                << c.command;
            EXPECT_TRUE(box.exists("TEST.ARC")) << c.command;
        } else {
            EXPECT_EQ(r.exit_code, 1) << c.command;
            EXPECT_FALSE(box.exists("TEST.ARC")) << c.command;
        }
    }
}

TEST(CommandLine, ArchiveNameGetsArcOnlyWithoutExtension) {
    struct Case {
        std::string argument;
        std::string shown;    // in the mode line
        std::string created;  // host path
    };
    // The dot in "dir.x" does not count as an extension of "t", but a bare trailing dot does, so
    // "t." gets no ARC. The mode line shows the whole path in upper case with forward slashes,
    // while the existing host directory keeps its lower-case name.
    const std::vector<Case> cases = {
        {"test", "TEST.ARC", "TEST.ARC"},
        {"t.zz", "T.ZZ", "T.ZZ"},
        {"dir.x/t", "DIR.X/T.ARC", "dir.x/T.ARC"},
        {"dir.x\\t.", "DIR.X/T.", "dir.x/T."},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.make_dir("dir.x");
        put_file(box, "A.TXT", "hello\n");
        const harness::RunResult r = run_brenk(box, {"a", c.argument, "A.TXT"});
        EXPECT_EQ(r.exit_code, 0) << c.argument;
        EXPECT_EQ(r.output, BANNER + mode_line("Creating", c.shown) + stored_line("Adding:   ", "A.TXT"))
            << c.argument;
        EXPECT_TRUE(box.exists(c.created)) << c.argument;
    }
}

TEST(CommandLine, RefusedBeforeAnythingIsWritten) {
    // One character over the limit of 63.
    const std::string password(64, 'p');
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The limit on the archive name counts the added extension: 60 + 4 = 64 is too long. A name
    // ending in a separator or a drive colon names no archive, and a device name is recognised
    // behind a directory and with any extension shown here.
    const std::vector<Case> cases = {
        {{"a"}, "No archive specified."},
        {{"-OT", "u"}, "No archive specified."},
        {{"a", ""}, "No archive specified."},
        {{"a", "sub\\", "A.TXT"}, "No archive specified."},
        {{"a", "c:"}, "No archive specified."},
        {{"d", "t"}, "No files specified for deletion."},
        {{"a", std::string(60, 'N')},
         "Archive name too long (at most 63 characters): " + std::string(60, 'N') + ".ARC"},
        {{"-B" + std::string(64, 'w'), "a", "t"}, "Work directory too long: " + std::string(64, 'W')},
        {{"ag" + password, "t"}, "Password too long (at most 63 characters)."},
        {{"a", "con"}, "Not an archive name (a device): CON.ARC"},
        {{"v", "sub/Nul.x"}, "Not an archive name (a device): SUB/NUL.X"},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        put_file(box, "A.TXT", "hello\n");
        const harness::RunResult r = run_brenk(box, c.args);
        EXPECT_EQ(r.exit_code, 1) << c.message;
        EXPECT_EQ(r.output, BANNER + fatal_text(c.message));
        EXPECT_EQ(box.list_dir(), std::vector<std::string>{"A.TXT"}) << c.message;
    }
    // The longest names that fit are taken.
    harness::Sandbox box;
    put_file(box, "A.TXT", "hello\n");
    // Both sit exactly on the limit: a password of 63 characters, and a name of 59 + 4 = 63.
    EXPECT_EQ(run_brenk(box, {"ag" + std::string(63, 'p'), std::string(59, 'N'), "A.TXT"}).exit_code, 0);
    EXPECT_TRUE(box.exists(std::string(59, 'N') + ".ARC"));
}

TEST(CommandLine, PasswordIsUsedInUpperCaseAndNeverShown) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "hello\n");
    // Everything after the g is the password, here "zq".
    const harness::RunResult r = run_brenk(box, {"-agzq", "t"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output.find("ZQ"), std::string::npos);
    EXPECT_EQ(r.output.find("zq"), std::string::npos);
    const std::vector<Entry> entries = read_entries(box.read_file("T.ARC"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].method, 2);
    std::string plain = entries[0].data;
    // Undoes the encryption by XOR with the repeating key: 'h' (0x68) is stored as 0x32, and 0x32
    // ^ 'Z' (0x5A) gives 0x68 again. Had the program used the key in lower case, the result would
    // be "HELLO*". The modulo also keeps the index off the terminating zero of the literal.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(plain[i] ^ "ZQ"[i % 2]);
    EXPECT_EQ(plain, "hello\n");
}

TEST(CommandLine, ArchiveTimeOptions) {
    // OT gives the archive the stamp of its newest entry; a later NT takes it back.
    for (const bool latest : {true, false}) {
        harness::Sandbox box;
        put_file(box, "A.TXT", "hello\n");
        const std::vector<std::string> args = latest ? std::vector<std::string>{"-OT", "a", "t"}
                                                     : std::vector<std::string>{"-OTC", "-NT", "a", "t"};
        ASSERT_EQ(run_brenk(box, args).exit_code, 0);
        uint16_t date = 0, time = 0;
        box.get_dos_time("T.ARC", date, time);
        // The only entry carries the test stamp, so the archive must match it in the first run and
        // differ in the second.
        EXPECT_EQ(date == TEST_DATE && time == TEST_TIME, latest);
    }
}

TEST(CommandLine, WorkDirectoryOption) {
    harness::Sandbox box;
    box.make_dir("work");
    put_file(box, "A.TXT", "hello\n");
    const harness::RunResult r = run_brenk(box, {"-Bwork", "a", "t"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(entry_names(box.read_file("T.ARC")), std::vector<std::string>{"A.TXT"});
    // No work file may stay behind, neither here nor beside the archive, which the next listing
    // covers.
    EXPECT_TRUE(box.list_dir("work").empty());
    EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"A.TXT", "T.ARC", "work"}));
}

}  // namespace
}  // namespace brenk_test
