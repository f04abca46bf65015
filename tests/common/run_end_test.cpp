// The one end of every run: the lost-output rule, the exit hook and the
// Ctrl-Break skeleton.
#include <gtest/gtest.h>

#include "common/console.h"
#include "common/output_file.h"
#include "common/run_end.h"
#include "tests/support/layer_fixture.h"

namespace {

// Carries the exit code out of the exit hook as an exception, so an end that must not return lands
// back in the test.
struct RunEnded {
    uint8_t exit_code;
};
[[noreturn]] void throw_end(uint8_t code) { throw RunEnded{code}; }

class RunEndTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        common::console_start_run();
        common::set_exit_hook(&throw_end);
    }
    void TearDown() override {
        common::set_exit_hook(nullptr);
        // lose_console_output leaves the console on a handle that is not open; without this line,
        // later tests would write there too.
        common::console_set_handle(dos::STDOUT);
        common::console_start_run();
        LayerTest::TearDown();
    }

    // Runs end_run and hands back the code that reached throw_end. A plain return from end_run is
    // recorded as a failure.
    static uint8_t end_code(uint8_t exit_code, uint8_t lost_code) {
        try {
            common::end_run(exit_code, lost_code);
        } catch (const RunEnded& ended) {
            return ended.exit_code;
        }
        ADD_FAILURE() << "end_run came back";
        return 0;
    }

    // Console output that cannot be written: the handle is not open.
    static void lose_console_output() {
        common::console_set_handle(static_cast<dos::Handle>(250));
        common::console_text("lost\n");
        ASSERT_TRUE(common::console_output_lost());
    }
};

TEST_F(RunEndTest, LostOutputTurnsOnlyACleanEndIntoTheProgramsCode) {
    EXPECT_EQ(end_code(0, 50), 0);
    EXPECT_EQ(end_code(9, 50), 9);
    lose_console_output();
    struct Case {
        uint8_t exit_code, lost_code, seen;
    };
    // The lost code counts only when the exit code is 0: {0, 24} ends with 24, while {9, 50} keeps
    // 9 although the output is still lost.
    for (const Case c : {Case{0, 50, 50}, Case{0, 24, 24}, Case{0, 1, 1}, Case{9, 50, 9}, Case{1, 24, 1}}) {
        EXPECT_EQ(end_code(c.exit_code, c.lost_code), c.seen) << int(c.exit_code) << " " << int(c.lost_code);
    }
}

int g_break_ends = 0;
[[noreturn]] void end_by_break() {
    ++g_break_ends;
    common::end_run(1, 1);
}

TEST_F(RunEndTest, BreakIsIgnoredWhenAskedElseRemovesOutputAndEndsThroughTheProgram) {
    g_break_ends = 0;
    common::OutputFile file;
    ASSERT_EQ(file.open("OUT.DAT"), dos::ERROR_NONE);
    EXPECT_TRUE(common::handle_break(true, &end_by_break));
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(g_break_ends, 0);

    // The call goes through end_by_break, end_run(1, 1) and throw_end, so the exception unwinds
    // out of handle_break.
    try {
        (void)common::handle_break(false, &end_by_break);
        ADD_FAILURE() << "the break came back";
    } catch (const RunEnded& ended) {
        EXPECT_EQ(ended.exit_code, 1);
    }
    EXPECT_EQ(g_break_ends, 1);
    // The file object is still in scope, so it was the break that closed and removed it, not its
    // destructor.
    EXPECT_FALSE(file.is_open());
    EXPECT_TRUE(box.list_dir().empty()) << "the unfinished file was left";
}

}  // namespace
