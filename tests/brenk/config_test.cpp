// The configuration file: where it is looked for, how its lines are read
// (any case and separator, the keyword search that never steps back, a last
// line without its end dropped) and that the command line overrides it.
#include <gtest/gtest.h>

#include "tests/brenk/brenk_cli.h"

namespace brenk_test {
namespace {

// A large text file is squashed unless squashing is off; the console line
// shows which of the two LZW modes ran.
bool squashes(const std::string& config, const std::vector<std::string>& options = {}) {
    harness::Sandbox box;
    put_file(box, "BIG.TXT", text_bytes(20000));
    if (!config.empty()) box.write_file("BRENK.CFG", config);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"a", "t", "BIG.TXT"});
    const harness::RunResult r = run_brenk(box, args);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const bool squashed = r.output.find("BIG.TXT       squashing ") != std::string::npos;
    const bool crunched = r.output.find("BIG.TXT       crunching ") != std::string::npos;
    EXPECT_NE(squashed, crunched) << r.output;
    return squashed;
}

TEST(Config, SquashLines) {
    struct Case {
        std::string config;
        bool squash;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"squash = disable\r", false},
        {"Squash\n:\nDisable\r", false},            // LF and spaces are dropped
        {"rem keep squash disabled here\r", false},  // no comment syntax: the words count
        {"XSQUASHED=DISABLED\r", false},             // inside longer words
        {"SQUASH ON\r", true},
        {"SSQUASH DISABLE\r", true},                 // doubled first letter: not found
        {"SQSQUASH DISABLE\r", true},                // no stepping back after a partial match
        {"SQUASH DISABLE", true},                    // a last line without CR is dropped
        {"SQUASH DISABLE\x1a", false},               // Ctrl-Z ends a line too
        {"squash disable\rsquash\r", true},          // a later line wins
        {"ARCTIME LATEST\rSQUASH=DISABLE\r", false},
        // Lines come in pieces of 64 characters (spaces not counted).
        {std::string(70, 'x') + "SQUASH DISABLE\r", false},
        {std::string(60, 'x') + "SQUASH DISABLE\r", true},  // "SQUA" ends the first piece
    };
    for (const Case& c : cases) EXPECT_EQ(squashes(c.config), c.squash) << c.config;
}

TEST(Config, CommandLineOverridesTheFile) {
    EXPECT_TRUE(squashes("SQUASH DISABLE\r", {"-NC"}));
    EXPECT_FALSE(squashes("SQUASH ENABLE\r", {"-OC"}));
    EXPECT_TRUE(squashes("", {"/OC", "-NCT"}));
}

TEST(Config, LowerCaseNames) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "hello\n");
    box.write_file("BRENK.CFG", "Names: case = lower\r");
    const harness::RunResult r = run_brenk(box, {"a", "t", "A.TXT"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, BANNER + mode_line("Creating", "T.ARC") + stored_line("Adding:   ", "a.txt"));
    EXPECT_EQ(entry_names(box.read_file("T.ARC")), std::vector<std::string>{"a.txt"});
}

TEST(Config, WhereTheFileIsFound) {
    struct Case {
        std::string brenk_var, vomar_var;  // values of the variables BRENK.CFG, VOMAR.CFG
        std::string brenk_file, vomar_file;  // where the files lie ("" none)
        bool lower;                          // CASE LOWER took effect
        std::string fatal;
    };
    const std::vector<Case> cases = {
        {"", "", "BRENK.CFG", "", true, ""},
        {"", "", "", "VOMAR.CFG", true, ""},
        {"cfg", "", "cfg/BRENK.CFG", "", true, ""},
        {"cfg\\sub", "", "cfg/sub/BRENK.CFG", "", true, ""},
        {"", "cfg", "", "cfg/VOMAR.CFG", true, ""},
        {"", "", "", "cfg/VOMAR.CFG", false, ""},  // no variable: only the current directory
        {"cfg", "", "BRENK.CFG", "", false, "Can't open config file: cfg/BRENK.CFG"},
        {"", "", "BRENK.CFG:", "VOMAR.CFG", false, ""},  // only the first file found is read
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.make_dir("cfg");
        box.make_dir("cfg/sub");
        put_file(box, "A.TXT", "hello\n");
        std::string brenk_file = c.brenk_file;
        std::string brenk_text = "CASE LOWER\r";
        if (!brenk_file.empty() && brenk_file.back() == ':') {
            brenk_file.pop_back();
            brenk_text = "rem nothing here\r";
        }
        if (!brenk_file.empty()) box.write_file(brenk_file, brenk_text);
        if (!c.vomar_file.empty()) box.write_file(c.vomar_file, "CASE LOWER\r");
        harness::RunOptions options;
        if (!c.brenk_var.empty()) options.env["BRENK.CFG"] = c.brenk_var;
        if (!c.vomar_var.empty()) options.env["VOMAR.CFG"] = c.vomar_var;
        const harness::RunResult r = run_brenk(box, {"a", "t", "A.TXT"}, options);
        if (!c.fatal.empty()) {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.output, BANNER + fatal_text(c.fatal));
            continue;
        }
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(entry_names(box.read_file("T.ARC")), std::vector<std::string>{c.lower ? "a.txt" : "A.TXT"})
            << brenk_file << " " << c.vomar_file;
    }
}

TEST(Config, FileCheckRelaxedWarnsAndGoesOn) {
    for (const bool relaxed : {false, true}) {
        harness::Sandbox box;
        put_file(box, "A.TXT", "hello\n");
        if (relaxed) box.write_file("BRENK.CFG", "filecheck=relaxed\r");
        const harness::RunResult r = run_brenk(box, {"a", "t", "NOSUCH.TXT", "@NOLIST", "A.TXT"});
        // Relaxed, a name that finds nothing is a normal end; strict, it is fatal.
        EXPECT_EQ(r.exit_code, relaxed ? 0 : 1);
        if (relaxed) {
            EXPECT_EQ(r.output, BANNER + "BRENK:  Warning!  Can't find: NOSUCH.TXT\r\n" +
                                    "BRENK:  Warning!  Can't find: NOLIST\r\n" + mode_line("Creating", "T.ARC") +
                                    stored_line("Adding:   ", "A.TXT"));
            EXPECT_EQ(entry_names(box.read_file("T.ARC")), std::vector<std::string>{"A.TXT"});
        } else {
            EXPECT_EQ(r.output, BANNER + fatal_text("Can't find: NOSUCH.TXT"));
            EXPECT_FALSE(box.exists("T.ARC"));
        }
    }
}

TEST(Config, FileCheckRelaxedStillFailsOnOtherWarnings) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "hello\n");
    box.write_file("BRENK.CFG", "FILECHECK RELAXED\r\n");
    // A list file longer than is read: its warning still fails the run.
    box.write_file("BIG.LST", "A.TXT\r\n" + std::string(40000, '\n'));
    const harness::RunResult r = run_brenk(box, {"a", "t", "NOSUCH.TXT", "@BIG.LST"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("Can't find: NOSUCH.TXT"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Only the first 32768 bytes"), std::string::npos) << r.output;
}

TEST(Config, ArcCopyNamesTheWorkDirectoryOfB) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "hello\n");
    box.write_file("BRENK.CFG", "arccopy == nowhere\r");
    // Without B the setting is not used.
    EXPECT_EQ(run_brenk(box, {"a", "t"}).exit_code, 0);
    const harness::RunResult r = run_brenk(box, {"-B", "a", "t"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find(fatal_text("Can't create: C:NOWHERE/T.$$$")), std::string::npos) << r.output;
}

}  // namespace
}  // namespace brenk_test
