// The harness itself: environment, working directory, exit codes, standard error,
// timeouts and the DOS views of file times and attributes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/harness/harness.h"

TEST(Harness, RunsWithTheDefaultEnvironmentInTheSandbox) {
    harness::Sandbox box;
    // The directory has to exist before the run, because options.cwd names it relative to the
    // sandbox root.
    box.make_dir("sub");
    harness::RunOptions options;
    options.cwd = "sub";
    // An empty value takes LANG out of the environment instead of setting it to "": the shell's
    // ${LANG-unset} falls back only for a variable that is not set at all.
    options.env = {{"LANG", ""}, {"EXTRA", "1"}};
    options.input = "typed";
    const harness::RunResult run = box.run(
        "/bin/sh", {"-c", "pwd; echo \"$HOME|$TZ|${LANG-unset}|$EXTRA|$DOS_DRIVE_C\"; cat; echo oops >&2; exit 3"},
        options);
    const std::string root = box.root().string();
    EXPECT_EQ(run.output, root + "/sub\n" + root + "|UTC|unset|1|" + root + "\ntyped");
    EXPECT_EQ(run.errors, "oops\n");
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_FALSE(run.timed_out);
}

TEST(Harness, TimesOutAndReportsSignals) {
    harness::Sandbox box;
    harness::RunOptions options;
    options.timeout_seconds = 1;
    harness::RunResult run = box.run("/bin/sh", {"-c", "sleep 20"}, options);
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.exit_code, -1);
    // The script sets its trap before it prints "go", so the interrupt cannot arrive while INT
    // would still kill the shell. The short sleeps matter too: a shell runs a trap only once its
    // foreground command has ended.
    options.interrupt_after = "go";
    options.timeout_seconds = 20;
    run = box.run("/bin/sh", {"-c", "trap 'echo caught; exit 7' INT; echo go; while :; do sleep 0.05; done"},
                  options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 7);
    EXPECT_EQ(run.output, "go\ncaught\n");
}

TEST(Harness, DosTimesAndAttributesOfSandboxFiles) {
    harness::Sandbox box;
    box.write_file("a/b.txt", "x");
    EXPECT_TRUE(box.exists("a/b.txt"));
    EXPECT_EQ(box.list_dir("a"), std::vector<std::string>{"b.txt"});
    // The date holds years since 1980, month and day; the time holds hours, minutes and seconds
    // halved, so 21 stands for 42.
    const uint16_t date = (11 << 9) | (3 << 5) | 5, time = (13 << 11) | (7 << 5) | 21;  // 1991-03-05 13:07:42
    box.set_dos_time("a/b.txt", date, time);
    uint16_t got_date = 0, got_time = 0;
    box.get_dos_time("a/b.txt", got_date, got_time);
    EXPECT_EQ(got_date, date);
    EXPECT_EQ(got_time, time);
    box.set_mtime("a/b.txt", 1975, 1, 1, 0, 0, 0);
    box.get_dos_time("a/b.txt", got_date, got_time);
    // DOS dates start in 1980, so 1975 is clamped to 1980-01-01 at midnight: year field 0, month
    // 1, day 1.
    EXPECT_EQ(got_date, (1 << 5) | 1);
    EXPECT_EQ(got_time, 0);

    EXPECT_EQ(box.dos_attributes("a/b.txt"), 0x20);
    EXPECT_EQ(box.dos_attributes("a"), 0x10);
    box.set_dos_attributes("a/b.txt", 0x01);
    // Only the read-only bit is compared, as this check also runs where extended attributes are
    // missing.
    EXPECT_EQ(box.dos_attributes("a/b.txt") & 0x01, 0x01);
    if (!box.has_xattrs()) GTEST_SKIP() << "no extended attributes here: hidden and archive bits not checked";
    box.set_dos_attributes("a/b.txt", 0x22);
    EXPECT_EQ(box.dos_attributes("a/b.txt"), 0x22);
}

TEST(Harness, FindsPeerTools) {
    EXPECT_TRUE(harness::tool_available("sh"));
    EXPECT_FALSE(harness::tool_available("no-such-tool-here"));
}

// A missing peer fails the test under any CI setting, not only CI=true.
TEST(Harness, AnyValueOfCiMeansCi) {
    const char* saved = std::getenv("CI");
    // Copied before the first setenv, which may invalidate the pointer from getenv. After that,
    // saved only tells whether CI was set.
    const std::string before = saved != nullptr ? saved : "";
    for (const char* value : {"true", "1", "yes", "github"}) {
        ::setenv("CI", value, 1);
        EXPECT_TRUE(harness::in_ci()) << value;
    }
    ::setenv("CI", "", 1);
    // An empty value counts the same as no CI variable.
    EXPECT_FALSE(harness::in_ci());
    ::unsetenv("CI");
    EXPECT_FALSE(harness::in_ci());
    if (saved != nullptr) ::setenv("CI", before.c_str(), 1);
}
