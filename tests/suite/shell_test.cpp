// The three programs as a Linux shell and scripts run them.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace {

const std::string MORVA = MORVA_EXE;
const std::string UNKAVRO = UNKAVRO_EXE;
const std::string BRENK = BRENK_EXE;

// Enough lines that a listing is many screens long.
void put_files(harness::Sandbox& box, int count, const std::string& dir = "") {
    for (int i = 0; i < count; ++i) {
        box.write_file(dir + "F" + std::to_string(i) + ".TXT", "line " + std::to_string(i) + "\n");
    }
}

// A reading command whose reader has gone ends at once and quietly, by
// SIGPIPE as other Linux tools do; a command that changes an archive finishes
// its work with its console output dropped and ends with its usual status.
TEST(ClosedOutput, ReadingEndsBySigpipeAndChangingFinishes) {
    harness::Sandbox box;
    put_files(box, 60);
    harness::RunOptions closed;
    closed.output_closed = true;
    harness::RunOptions plain;

    // The changes, with nobody reading their output.
    harness::RunResult r = box.run(MORVA, {"a", "M", "*.TXT"}, closed);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0);
    r = box.run(BRENK, {"a", "B", "*.TXT"}, closed);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0);
    // They did all their work: every file is in each archive, which tests clean.
    r = box.run(MORVA, {"t", "M"}, plain);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("60 file(s), ok."), std::string::npos) << r.output;
    r = box.run(BRENK, {"v", "B"}, plain);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("\r\n0060 "), std::string::npos) << r.output;
    EXPECT_FALSE(box.exists("_MORVA_.$$$"));

    // An extraction goes on too: every file arrives.
    box.make_dir("OUT");
    r = box.run(MORVA, {"e", "M", "-dOUT"}, closed);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(box.list_dir("OUT").size(), 60u);

    // The readings end by the signal, with nothing written anywhere.
    struct Reading {
        std::string program;
        std::vector<std::string> args;
    };
    const std::vector<Reading> readings = {
        {MORVA, {"l", "M"}}, {MORVA, {"t", "M"}}, {MORVA, {"e", "M", "-s"}},
        {BRENK, {"v", "B"}}, {BRENK, {"vm", "B"}},
    };
    for (const Reading& c : readings) {
        r = box.run(c.program, c.args, closed);
        EXPECT_EQ(r.signal, SIGPIPE) << c.program << " " << c.args[0] << " exit " << r.exit_code;
        EXPECT_EQ(r.errors, "") << c.program;
    }
}

TEST(ClosedOutput, UnkavroReadingEndsBySigpipeAndExtractionFinishes) {
    REQUIRE_TOOL("zip");
    harness::Sandbox box;
    put_files(box, 60);
    ASSERT_EQ(box.run("/usr/bin/env", {"zip", "-q", "Z.ZIP", "-r", "."}).exit_code, 0);
    harness::RunOptions closed;
    closed.output_closed = true;
    for (const char* option : {"-v", "-t", "-c"}) {
        const harness::RunResult r = box.run(UNKAVRO, {option, "Z"}, closed);
        EXPECT_EQ(r.signal, SIGPIPE) << option << " exit " << r.exit_code;
    }
    box.make_dir("OUT");
    const harness::RunResult r = box.run(UNKAVRO, {"Z", "OUT/"}, closed);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(box.list_dir("OUT").size(), 60u);
}

std::vector<std::string> with_names(std::vector<std::string> args, const std::string& dir, int count) {
    for (int i = 0; i < count; ++i) args.push_back(dir + "F" + std::to_string(i) + ".TXT");
    return args;
}

// A shell expands a pattern into separate names: any number of them works. The
// limits that come from memory stay, with their messages.
TEST(ShellWildcards, AnyNumberOfNamesLimitsStay) {
    harness::Sandbox box;
    box.make_dir("W");
    put_files(box, 700, "INC/");
    harness::RunOptions in_w;
    in_w.cwd = "W";
    harness::RunResult r = box.run(MORVA, with_names({"a", "../M"}, "../INC/", 165), in_w);
    EXPECT_EQ(r.exit_code, 0) << r.output.substr(r.output.size() > 300 ? r.output.size() - 300 : 0);
    EXPECT_NE(r.output.find(" 165 file(s) added."), std::string::npos);
    r = box.run(BRENK, with_names({"a", "../B"}, "../INC/", 165), in_w);
    EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 300);
    r = box.run(BRENK, {"v", "B"});
    EXPECT_NE(r.output.find("\r\n0165 "), std::string::npos) << r.output;

    // morva holds at most 648 files (brenk's 24 directories: its selection tests).
    r = box.run(MORVA, with_names({"a", "../M2"}, "../INC/", 700), in_w);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("Too many files!"), std::string::npos) << r.output.substr(0, 400);
    EXPECT_FALSE(box.exists("M2.MRV"));
}

// At end of input (a script's </dev/null) a question is answered "no"; the run
// says so once, goes on, and does not end with 0. Ctrl-C stays a Ctrl-Break.
TEST(EndOfInput, QuestionsAreAnsweredNo) {
    harness::Sandbox box;
    put_files(box, 3);
    ASSERT_EQ(box.run(MORVA, {"a", "M", "*.TXT"}).exit_code, 0);
    box.make_dir("OUT");
    ASSERT_EQ(box.run(MORVA, {"e", "M", "-dOUT"}).exit_code, 0);
    box.write_file("OUT/F0.TXT", "kept");
    box.write_file("OUT/F2.TXT", "kept too");
    box.write_file("OUT/F1.TXT", "replaced");
    harness::RunResult r = box.run(MORVA, {"e", "M", "-dOUT"});
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(r.output.find("Control Break"), std::string::npos) << r.output;
    const size_t note = r.output.find("No\r\nno answer: input ended\r\n");
    EXPECT_NE(note, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("no answer", note + 10), std::string::npos) << "said once: " << r.output;
    EXPECT_EQ(box.read_file("OUT/F0.TXT"), "kept");
    EXPECT_EQ(box.read_file("OUT/F2.TXT"), "kept too");
    EXPECT_EQ(box.read_file("OUT/F1.TXT"), "replaced");

    harness::RunOptions ctrl_c;
    ctrl_c.input = "\x03";
    r = box.run(MORVA, {"e", "M", "-dOUT"}, ctrl_c);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("Control Break detected."), std::string::npos) << r.output;
}

// Exactly "--help" and "--version" as the first argument: the help screen of
// the DOS form and the package version, on standard output, status 0. The
// DOS forms keep their codes.
TEST(HostOptions, HelpAndVersionEndWithZero) {
    struct Case {
        std::string program, name;
        std::vector<std::string> dos_help;
        int dos_code;
    };
    const std::vector<Case> cases = {
        {MORVA, "morva", {"h"}, 2}, {UNKAVRO, "unkavro", {"-h"}, 10}, {BRENK, "brenk", {}, 1}};
    harness::Sandbox box;
    for (const Case& c : cases) {
        const harness::RunResult dos_form = box.run(c.program, c.dos_help);
        EXPECT_EQ(dos_form.exit_code, c.dos_code) << c.name;
        harness::RunResult r = box.run(c.program, {"--help"});
        EXPECT_EQ(r.exit_code, 0) << c.name;
        EXPECT_EQ(r.output, dos_form.output) << c.name;
        r = box.run(c.program, {"--version"});
        EXPECT_EQ(r.exit_code, 0) << c.name;
        EXPECT_EQ(r.output, c.name + " (dos-archivers) " PACKAGE_VERSION "\r\n");
        EXPECT_EQ(r.errors, "");
        // Only as the first argument, and only spelled so.
        EXPECT_NE(box.run(c.program, {"--Version"}).exit_code, 0) << c.name;
    }
}

}  // namespace
