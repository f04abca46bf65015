// The layer seen from outside a program: keyboard from a pipe and a terminal, end
// of input, Ctrl-Break at the next DOS call, a full disk, sharing between
// processes and terminal output. Drives the probe program through the harness.
#include <gtest/gtest.h>

#include "dos/files.h"
#include "tests/harness/harness.h"

namespace {

const std::string probe = DOS_PROBE;

harness::RunOptions typed(std::string input, bool terminal = false) {
    harness::RunOptions options;
    options.input = std::move(input);
    options.use_pty = terminal;
    return options;
}

harness::RunOptions with_env(std::map<std::string, std::string> env, bool terminal = false) {
    harness::RunOptions options;
    options.env = std::move(env);
    options.use_pty = terminal;
    return options;
}

harness::RunOptions interrupted_after(std::string text) {
    harness::RunOptions options;
    options.interrupt_after = std::move(text);
    return options;
}

}  // namespace

TEST(Keyboard, KeysFromAPipeAreTheNextBytes) {
    harness::Sandbox box;
    const harness::RunResult run = box.run(probe, {"keys", "3"}, typed("yN\r"));
    EXPECT_EQ(run.output, "key 79\r\nkey 4E\r\nkey 0D\r\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST(Keyboard, EndOfInputIsABreak) {
    harness::Sandbox box;
    // The handler ends the program.
    harness::RunResult run = box.run(probe, {"keys", "3"}, typed("a"));
    EXPECT_EQ(run.output, "key 61\r\nbreak\r\n");
    EXPECT_EQ(run.exit_code, 1);
    // The handler goes on: the key reads as Ctrl-C, and every later read ends too.
    run = box.run(probe, {"keys", "2", "continue"});
    EXPECT_EQ(run.output, "break\r\nkey 03\r\nbreak\r\nkey 03\r\n");
    EXPECT_EQ(run.exit_code, 0);
    // A program that keeps asking is ended rather than left spinning.
    run = box.run(probe, {"keys", "1000", "continue"});
    EXPECT_EQ(run.output, "break\r\nkey 03\r\nbreak\r\nkey 03\r\n^C\r\n");
    EXPECT_EQ(run.exit_code, 1);
    // Without a handler the layer shows ^C and ends the program.
    run = box.run(probe, {"nohandler", "2"});
    EXPECT_EQ(run.output, "^C\r\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(run.timed_out);
}

TEST(Keyboard, LineInputEchoesAndEndsAtCarriageReturn) {
    harness::Sandbox box;
    harness::RunResult run = box.run(probe, {"line", "5"}, typed("ab\bcdefgh\r\n"));
    EXPECT_EQ(run.output, "ab\b \bcdef\a\a\r\nline 5 [acdef]\r\n");
    run = box.run(probe, {"line", "10"}, typed("xy"));  // end of input: a break
    EXPECT_EQ(run.output, "xybreak\r\n");
    EXPECT_EQ(run.exit_code, 1);
}

TEST(Keyboard, KeysFromATerminalComeRawAndUnechoed) {
    harness::Sandbox box;
    harness::RunResult run = box.run(probe, {"keys", "3"}, typed("y\x1b\x03", true));
    // Ctrl-C arrives as a key and is a break; the handler ends the program.
    EXPECT_EQ(run.output, "key 79\r\nkey 1B\r\nbreak\r\n");
    EXPECT_EQ(run.exit_code, 1);
    // The input runs out while the program waits for a key: the terminal hangs up.
    run = box.run(probe, {"keys", "2"}, typed("q", true));
    EXPECT_EQ(run.output, "key 71\r\nbreak\r\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(run.timed_out);
    run = box.run(probe, {"line", "8"}, typed("dir\r", true));
    EXPECT_EQ(run.output, "dir\r\nline 3 [dir]\r\n");
    // A read of the console handle is the terminal's own line input, with its echo.
    run = box.run(probe, {"read", "100"}, typed("hello\rrest\r", true));
    EXPECT_EQ(run.output, "hello\nread 6 [hello\n]\r\n");
}

TEST(Break, DeliveredAtTheNextDosCall) {
    harness::Sandbox box;
    harness::RunResult run = box.run(probe, {"quiet"}, interrupted_after("ready\r\n"));
    // The break waits for the next call (the output of "done"), which never happens.
    EXPECT_EQ(run.output, "ready\r\nbreak\r\n");
    EXPECT_EQ(run.exit_code, 1);
    run = box.run(probe, {"quiet", "x", "continue"}, interrupted_after("ready\r\n"));
    EXPECT_EQ(run.output, "ready\r\nbreak\r\ndone\r\n");
    EXPECT_EQ(run.exit_code, 0);
}

TEST(DiskFull, ShowsAsAShortWrite) {
    harness::Sandbox box;
    harness::RunOptions options;
    options.file_size_limit = 40000;
    const harness::RunResult run = box.run(probe, {"write", "BIG.DAT", "100000"}, options);
    EXPECT_EQ(run.output, "written 40000 error 0\r\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(box.read_file("BIG.DAT").size(), 40000u);
}

TEST(Sharing, DenyWriteKeepsAnotherProcessFromWriting) {
    harness::Sandbox box;
    box.write_file("ARCH.MRV", "archive");
    ::setenv("DOS_DRIVE_C", box.root().c_str(), 1);
    const dos::Result<dos::Handle> held = dos::open_file("C:\\ARCH.MRV", dos::ACCESS_READ | dos::SHARE_DENY_WRITE);
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(box.run(probe, {"open", "ARCH.MRV", "66"}).output, "open error 32\r\n");  // read/write, deny none
    EXPECT_EQ(box.run(probe, {"open", "ARCH.MRV", "32"}).output, "open error 0\r\n");   // read, deny write
    EXPECT_EQ(box.run(probe, {"write", "ARCH.MRV", "1"}).output, "create error 32\r\n");
    dos::close_file(held.value);
    EXPECT_EQ(box.run(probe, {"open", "ARCH.MRV", "18"}).output, "open error 0\r\n");  // exclusive now
    ::unsetenv("DOS_DRIVE_C");
    EXPECT_EQ(box.read_file("ARCH.MRV"), "archive");
}

TEST(Console, BytesGoOutAsWrittenExceptOnAUtf8Terminal) {
    harness::Sandbox box;
    const std::string dos_bytes = "\x11\xC4\xD9 \x84\r\n\t\x07";
    const std::string hex = "11C4D92084" "0D0A0907";
    EXPECT_EQ(box.run(probe, {"bytes", hex}, with_env({{"LANG", "C.UTF-8"}})).output, dos_bytes);  // a pipe
    EXPECT_EQ(box.run(probe, {"bytes", hex}, typed("", true)).output, dos_bytes);               // LANG=C
    EXPECT_EQ(box.run(probe, {"bytes", hex}, with_env({{"LC_ALL", "en_US.UTF-8"}}, true)).output,
              "\xE2\x97\x84\xE2\x94\x80\xE2\x94\x98 \xC3\xA4\r\n\t\x07");
}

TEST(Memory, PoolSizeFromTheSetting) {
    harness::Sandbox box;
    EXPECT_EQ(box.run(probe, {"memory"}).output, "39679\r\n");  // 620 KiB less one control paragraph
    EXPECT_EQ(box.run(probe, {"memory"}, with_env({{"DOS_MEMORY_KB", "64"}})).output, "4095\r\n");
}
