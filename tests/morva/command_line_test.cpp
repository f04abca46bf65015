// The command line: help, refusals of commands and options, the limits of its
// tables, and the confirmation of an archive name with another extension.
#include <gtest/gtest.h>

#include "tests/morva/morva_cli.h"

namespace morva_test {
namespace {

// Feeds command lines to the archiver and compares the whole output and the exit code for each.
// Most tests use a command on an archive that does not exist, so exit code 21, "Archive not
// found!", means that the command line itself was accepted. The limit tests rely on this: one
// value just over a limit gets its own error, and the next smaller one reaches 21. The
// confirmation test also supplies key presses, through a pipe or a terminal.
struct RefusalCase {
    std::vector<std::string> args;
    int exit_code;
    std::string output;  // after the banner, "\n" line ends
};

TEST(CommandLine, RefusalsAndHelp) {
    const std::string usage = usage_text();
    // Messages show switches in upper case after a slash, even when typed with a dash. Several
    // switches may share one argument, and options may come before the command. The -c values are
    // not cut off at a simple maximum: 65536 is refused like 0, while 70000 passes; modulo 65536
    // they are 0 and 4464.
    const std::vector<RefusalCase> cases = {
        {{}, 3, "<usage>"},
        {{"h"}, 2, "<usage>"},
        {{"HELP"}, 2, "<usage>"},
        {{"?", "ARC"}, 2, "<usage>"},
        {{"ad", "arc"}, 4, "Invalid command: AD\n"},
        {{"cr", "arc"}, 4, "Invalid command: CR\n"},
        {{"de", "arc"}, 4, "Invalid command: DE\n"},
        {{"l"}, 6, "Archive not specified!\n"},
        {{"-m0", "l"}, 6, "Archive not specified!\n"},
        {{"l", "arc", "-m2"}, 5, "Unknown switch: /M2\n"},
        {{"l", "arc", "/m"}, 5, "Unknown switch: /M\n"},
        {{"l", "arc", "-method0"}, 5, "Unknown switch: /METHOD0\n"},
        {{"l", "arc", "-c0"}, 5, "Unknown switch: /C0\n"},
        {{"l", "arc", "-c"}, 5, "Unknown switch: /C\n"},
        {{"l", "arc", "-c65536"}, 5, "Unknown switch: /C65536\n"},
        {{"l", "arc", "-x"}, 5, "Sorry, not implemented yet!\nUnknown switch: /X\n"},
        {{"l", "arc", "/q"}, 5, "Unknown switch: /Q\n"},
        {{"l", "arc", "-m0-"}, 21, "Archive not found!\n"},
        {{"l", "arc", "--"}, 5, "Unknown switch: /\n"},
        {{"l", "arc", "-s-m1x/c70000", "-d.", "-dout", "-dc:"}, 21, "Archive not found!\n"},
        {{"l", "arc", "-s", "-m0/b"}, 5, "Unknown switch: /B\n"},
    };
    for (const RefusalCase& c : cases) {
        // A new sandbox for each case, holding no archive, keeps the cases independent and makes
        // 21 the result of an accepted line.
        harness::Sandbox box;
        harness::RunResult r = run_morva(box, c.args);
        std::string expected = c.output == "<usage>" ? usage : crlf(c.output);
        // The first case has no arguments at all, so args[0] may only be read after the check for
        // an empty list.
        EXPECT_EQ(r.output, BANNER + expected) << "args[0]=" << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
}

TEST(CommandLine, LimitsOfTheTablesAreRefused) {
    harness::Sandbox box;
    // Names are not limited (a shell expands a pattern into any number).
    std::vector<std::string> names = {"l", "arc"};
    for (int i = 0; i < 200; ++i) names.push_back(std::string(1, 'F').append(std::to_string(i)));
    harness::RunResult r = run_morva(box, names);
    EXPECT_EQ(r.output, BANNER + crlf("Archive not found!\n"));
    EXPECT_EQ(r.exit_code, 21);

    std::vector<std::string> options = {"l", "arc"};
    // 22 options are one too many. Removing one below leaves 21, which passes and ends in exit
    // code 21 for the absent archive; that the two numbers agree is a coincidence.
    for (int i = 0; i < 22; ++i) options.push_back("-s");
    r = run_morva(box, options);
    EXPECT_EQ(r.output, BANNER + crlf("Too many options (at most 21)!\n"));
    EXPECT_EQ(r.exit_code, 26);
    options.pop_back();
    EXPECT_EQ(run_morva(box, options).exit_code, 21);

    const std::string long_dest(79, 'D');  // with the backslash 80: one too many
    r = run_morva(box, {"l", "arc", "-d" + long_dest});
    EXPECT_EQ(r.output, BANNER + crlf("Invalid destination path: " + long_dest + "\n"));
    EXPECT_EQ(r.exit_code, 27);
    // One letter less gives 78, or 79 with the backslash, the longest destination that is
    // accepted.
    EXPECT_EQ(run_morva(box, {"l", "arc", "-d" + long_dest.substr(1)}).exit_code, 21);

    const std::string long_name(93, 'N');
    r = run_morva(box, {"l", long_name});
    EXPECT_EQ(r.output, BANNER + crlf("Name too long: " + long_name + "\n"));
    EXPECT_EQ(r.exit_code, 28);
    // 89 characters leave no room for ".MRV".
    r = run_morva(box, {"l", long_name.substr(4)});
    EXPECT_EQ(r.exit_code, 28);
    // 88 characters plus the four of ".MRV" make 92, the longest archive name that still passes.
    EXPECT_EQ(run_morva(box, {"l", long_name.substr(5)}).exit_code, 21);

    // File names to add have a lower limit than archive names: 80 characters are already refused
    // here.
    const std::string long_spec(80, 'S');
    r = run_morva(box, {"a", "arc", long_spec});
    EXPECT_EQ(r.output, BANNER + crlf("Name too long: " + long_spec + "\n"));
    EXPECT_EQ(r.exit_code, 28);
}

TEST(CommandLine, DestinationComponentsMustBeDosNames) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "a");
    // The first name has 13 letters in one component, and the second has an empty component
    // between two backslashes. Both are short enough for the length limit, so the form of the name
    // is what fails. The message shows the path with a backslash added.
    for (const std::string dest : {"ABCDEFGHIJKLM", "A\\\\B"}) {
        harness::RunResult r = run_morva(box, {"a", "arc", "A.TXT", "-d" + dest});
        EXPECT_EQ(r.output, BANNER + crlf("Invalid destination path: " + dest + "\\\n")) << dest;
        EXPECT_EQ(r.exit_code, 27);
        EXPECT_FALSE(box.exists("ARC.MRV"));
    }
}

struct ConfirmCase {
    std::string name;
    // Bytes given to the program as its input; an empty string means that input ends at once.
    std::string keys;
    // True runs the program on a terminal, false gives it the keys through a pipe.
    bool pty;
    int exit_code;
    std::string output;
};

TEST(CommandLine, ArchiveNameConfirmation) {
    // Keys other than Y, N and Ctrl-C are passed over without an echo or a second prompt, as in
    // "q7Y". A bare trailing dot counts as another extension and is asked about, but a dot in the
    // directory part, as in dir.x\arc, is not. Yes goes on to look for the archive, hence 21
    // rather than 0.
    const std::vector<ConfirmCase> cases = {
        {"arc.zip", "N", false, 7, "Archive name='ARC.ZIP' [Y/N]? No\n"},
        {"arc.zip", "n", true, 7, "Archive name='ARC.ZIP' [Y/N]? No\n"},
        {"arc.zip", "q7Y", false, 21, "Archive name='ARC.ZIP' [Y/N]? Yes\nArchive not found!\n"},
        {"arc.zip", "xy", true, 21, "Archive name='ARC.ZIP' [Y/N]? Yes\nArchive not found!\n"},
        {"arc.", "N", false, 7, "Archive name='ARC.' [Y/N]? No\n"},
        {"dir.x\\arc", "", false, 21, "Archive not found!\n"},
        // The end of input answers no and says so; Ctrl-C acts as a Ctrl-Break,
        // from a terminal and from a pipe.
        {"arc.zip", "", false, 7, "Archive name='ARC.ZIP' [Y/N]? No\nno answer: input ended\n"},
        {"arc.zip", "\x03", true, 1, "Archive name='ARC.ZIP' [Y/N]? Control Break detected.\n"},
        {"arc.zip", "\x03", false, 1, "Archive name='ARC.ZIP' [Y/N]? Control Break detected.\n"},
    };
    for (const ConfirmCase& c : cases) {
        harness::Sandbox box;
        harness::RunOptions options;
        options.input = c.keys;
        options.use_pty = c.pty;
        harness::RunResult r = run_morva(box, {"l", c.name}, options);
        EXPECT_EQ(r.output, BANNER + crlf(c.output)) << c.name << " keys=" << c.keys;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << " keys=" << c.keys;
    }
}

}  // namespace
}  // namespace morva_test
