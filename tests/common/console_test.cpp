// The console writer's text mode and the key prompt over standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/console.h"
#include "dos/system.h"

namespace {

std::string g_caught;
void catch_bytes(const char* bytes, size_t count) { g_caught.append(bytes, count); }

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_caught.clear();
        common::console_start_run();
        common::console_set_sink(&catch_bytes);
    }
    void TearDown() override {
        common::console_set_sink(nullptr);
        if (saved_stdin >= 0) {
            ::dup2(saved_stdin, STDIN_FILENO);
            ::close(saved_stdin);
        }
        dos::set_break_handler(nullptr);
    }

    // Standard input becomes a pipe holding these bytes, then its end.
    void type(const std::string& keys) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        ::close(fds[1]);
        saved_stdin = ::dup(STDIN_FILENO);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
    }

    int saved_stdin = -1;
};

TEST_F(ConsoleTest, TextModeTurnsLineFeedsIntoCrLfAndRawBytesPassAsTheyAre) {
    common::console_text("one\ntwo\n\n");
    common::console_format("%d%%\n", 42);
    common::console_repeat('-', 3);
    common::console_write("a\nb", 3);
    common::console_write_line_end();
    EXPECT_EQ(g_caught, "one\r\ntwo\r\n\r\n42%\r\n---a\nb\r\n");

    // Longer than the conversion piece: nothing lost or doubled at the seams.
    g_caught.clear();
    std::string long_text;
    std::string expected;
    for (int i = 0; i < 700; ++i) {
        long_text += "x\n";
        expected += "x\r\n";
    }
    common::console_text(long_text.c_str());
    EXPECT_EQ(g_caught, expected);
}

TEST_F(ConsoleTest, PromptTakesOnlyAcceptedKeysAndEndOfInputAnswersNoOnce) {
    // A break at the end of input would end the run: the end must not raise one.
    dos::set_break_handler([] {
        ADD_FAILURE() << "the end of input raised a break";
        return true;
    });
    type("qYn yxN");
    EXPECT_EQ(common::prompt_key("yn", common::KeyCase::exact, 'n'), 'n');  // exact case: "Y" is passed over
    EXPECT_EQ(common::prompt_key(nullptr, common::KeyCase::exact, 'n'), ' ');
    EXPECT_EQ(common::prompt_key("n", common::KeyCase::ignore, 'n'), 'N');  // returned as typed
    EXPECT_FALSE(common::answered_by_end_of_input());
    EXPECT_TRUE(g_caught.empty()) << "the prompt itself writes nothing";
    // The end of input answers with the caller's "no" key, every time; the note
    // comes once, after the program's echo.
    EXPECT_EQ(common::prompt_key("yn", common::KeyCase::exact, 'n'), 'n');
    EXPECT_TRUE(common::answered_by_end_of_input());
    EXPECT_EQ(common::prompt_key("\r\x1b", common::KeyCase::exact, '\x1b'), '\x1b');
    EXPECT_TRUE(common::answered_by_end_of_input());
    char line[8] = "x";
    EXPECT_EQ(common::prompt_line(line, 7), 0);
    EXPECT_STREQ(line, "");
    EXPECT_TRUE(common::answered_by_end_of_input());
    EXPECT_EQ(g_caught, "no answer: input ended\r\n");
}

// Names from archives: control bytes show as "?" in every locale; 0x80..0x9F
// (8-bit controls to a terminal that is not UTF-8) only outside a UTF-8 locale,
// where they are code page 437 letters (0x82 e-acute, 0x9B cent).
TEST_F(ConsoleTest, NamesHideTheBytesATerminalWouldActOn) {
    const char* saved = std::getenv("LC_ALL");
    const std::string saved_value = saved != nullptr ? saved : "";
    const struct {
        std::string name, in_c, in_utf8;
    } cases[] = {
        {"H\x9b" "2JI.TXT", "H?2JI.TXT", "H\x9b" "2JI.TXT"},
        {"CAF\x82\x80\x9f.TXT", "CAF???.TXT", "CAF\x82\x80\x9f.TXT"},
        {"\x1b[2J\r\x07\x7f", "?[2J???", "?[2J???"},
        {"\xa0\xe1\xff ok", "\xa0\xe1\xff ok", "\xa0\xe1\xff ok"},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        ::setenv("LC_ALL", locale, 1);
        const bool utf8 = locale[1] == '.';
        for (const auto& c : cases) {
            const std::string& shown = utf8 ? c.in_utf8 : c.in_c;
            EXPECT_EQ(common::printable_name(c.name), shown) << locale;
            g_caught.clear();
            common::console_name(c.name.data(), c.name.size());
            EXPECT_EQ(g_caught, shown) << locale;
        }
    }
    if (saved != nullptr) {
        ::setenv("LC_ALL", saved_value.c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
}

}  // namespace
