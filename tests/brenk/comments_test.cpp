// File comments and the archive comment through add, update, delete, the
// comment command and the archive comment command: each entry keeps its own
// comment wherever the merge puts it.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/brenk/arc_fixture.h"

namespace brenk_test {
namespace {

std::vector<std::string> padded(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& t : texts) out.push_back(pad32(t));
    return out;
}

struct Outcome {
    harness::RunResult run;
    Parsed archive;
};

Outcome run_on(const std::string& archive, const std::vector<std::string>& args, const std::string& typed,
               const std::vector<std::pair<std::string, std::string>>& files = {}) {
    harness::Sandbox box;
    box.write_file("TEST.ARC", archive);
    for (const auto& [name, data] : files) put_file(box, name, data, TEST_DATE, TEST_TIME + 1);
    harness::RunOptions options;
    options.input = typed;
    Outcome o;
    o.run = run_brenk(box, args, options);
    o.archive = parse_arc(box.read_file("TEST.ARC"));
    return o;
}

TEST(Comments, FollowTheirEntriesThroughTheCommands) {
    const std::string abc = arc_archive({stored("A.TXT", "a"), stored("C.TXT", "c"), stored("E.TXT", "e")});
    const std::string with = with_comments(abc, {"about a", "about c", "about e"}, "archive words");
    struct Case {
        const char* what;
        std::string archive;
        std::vector<std::string> args;
        std::string typed;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> names;
        std::vector<std::string> comments;  // empty: no file comments
        std::string archive_comment;
    };
    const std::vector<Case> cases = {
        // New files are asked in name order; kept entries keep theirs, also the
        // one that was waiting in the merge while a new file was asked.
        {"add with comments", with, {"ac", "test", "B.TXT", "D.TXT"}, "about b\n\n",
         {{"B.TXT", "b"}, {"D.TXT", "d"}},
         {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"},
         {"about a", "about b", "about c", "", "about e"}, "archive words"},
        {"add with comments, no area yet", abc, {"ac", "test", "B.TXT"}, "fresh\n", {{"B.TXT", "b"}},
         {"A.TXT", "B.TXT", "C.TXT", "E.TXT"}, {"", "fresh", "", ""}, ""},
        // Without the suffix a replaced entry keeps its comment and a new one gets spaces.
        {"update", with, {"u", "test", "*.TXT"}, "", {{"C.TXT", "c2"}, {"D.TXT", "d"}},
         {"A.TXT", "C.TXT", "D.TXT", "E.TXT"}, {"about a", "about c", "", "about e"}, "archive words"},
        {"update with comments", with, {"uc", "test", "C.TXT"}, "changed\n", {{"C.TXT", "c2"}},
         {"A.TXT", "C.TXT", "E.TXT"}, {"about a", "changed", "about e"}, "archive words"},
        {"delete", with, {"d", "test", "C.TXT"}, "", {}, {"A.TXT", "E.TXT"}, {"about a", "about e"},
         "archive words"},
        {"delete without comments", abc, {"d", "test", "C.TXT"}, "", {}, {"A.TXT", "E.TXT"}, {}, ""},
        // An empty answer keeps the old comment in the comment command.
        {"comment command", with, {"c", "test", "*.TXT"}, "\nnew c\n\n", {},
         {"A.TXT", "C.TXT", "E.TXT"}, {"about a", "new c", "about e"}, "archive words"},
        {"comment command, no area yet", abc, {"c", "test", "C.TXT"}, "first\n", {},
         {"A.TXT", "C.TXT", "E.TXT"}, {"", "first", ""}, ""},
        {"archive comment", abc, {"x", "test"}, "the whole lot\n", {}, {"A.TXT", "C.TXT", "E.TXT"}, {},
         "the whole lot"},
        {"archive comment kept", with, {"x", "test"}, "\n", {}, {"A.TXT", "C.TXT", "E.TXT"},
         {"about a", "about c", "about e"}, "archive words"},
        {"archive comment replaced", with, {"ax", "test", "B.TXT"}, "other words\n", {{"B.TXT", "b"}},
         {"A.TXT", "B.TXT", "C.TXT", "E.TXT"}, {"about a", "", "about c", "about e"}, "other words"},
    };
    for (const Case& c : cases) {
        const Outcome o = run_on(c.archive, c.args, c.typed, c.files);
        ASSERT_EQ(o.run.exit_code, 0) << c.what << o.run.output;
        ASSERT_EQ(o.archive.error, "") << c.what;
        EXPECT_EQ(names_of(o.archive), c.names) << c.what;
        EXPECT_EQ(o.archive.has_file_comments, !c.comments.empty()) << c.what;
        EXPECT_EQ(o.archive.comments, padded(c.comments)) << c.what;
        EXPECT_EQ(o.archive.archive_comment, c.archive_comment.empty() ? "" : pad32(c.archive_comment)) << c.what;
    }
}

TEST(Comments, TheCommentCommandShowsOldAndAsksNew) {
    const std::string archive = with_comments(arc_archive({stored("A.TXT", "a"), stored("B.TXT", "b")}),
                                              {"old a", "old b"});
    const Outcome o = run_on(archive, {"c", "test", "B.TXT"}, "new b\n");
    EXPECT_EQ(o.run.exit_code, 0);
    // The line input echoes what is typed and a CR.
    EXPECT_EQ(after_banner(o.run.output), crlf("Updating Archive: TEST.ARC\n"
                                               "B.TXT\n"
                                               "Old Comment : " + pad32("old b") + "\n"
                                               "New Comment ? new b\r\n"));
    EXPECT_EQ(o.archive.comments, padded({"old a", "new b"}));
}

// Comments are read in blocks of 32 records: entries beyond the first block
// get theirs too, and a delete shifts every later one.
TEST(Comments, ManyEntriesAcrossBlocks) {
    std::vector<Entry> entries;
    std::vector<std::string> comments;
    for (int i = 0; i < 70; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.DAT", i);
        entries.push_back(stored(name, std::string(1, static_cast<char>('a' + i % 26))));
        comments.push_back("comment " + std::to_string(i));
    }
    const Outcome o = run_on(with_comments(arc_archive(entries), comments, "arc"), {"d", "test", "F0?.DAT"}, "");
    ASSERT_EQ(o.run.exit_code, 0) << o.run.output;
    ASSERT_EQ(o.archive.error, "");
    ASSERT_EQ(o.archive.entries.size(), 60u);
    EXPECT_EQ(o.archive.entries[0].name, "F10.DAT");
    EXPECT_EQ(o.archive.comments, padded(std::vector<std::string>(comments.begin() + 10, comments.end())));
    EXPECT_EQ(o.archive.archive_comment, pad32("arc"));
}

// The end of the input at a prompt is a Ctrl-Break: the run ends at once, the
// archive as it was and nothing left beside it.
// F10 .. F39, each with the comment "old".
std::string thirty_with_comments() {
    std::vector<Entry> entries;
    for (int i = 0; i < 30; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "F%d", 10 + i);
        entries.push_back(stored(name, "f"));
    }
    return with_comments(arc_archive(entries), std::vector<std::string>(30, "old"));
}

TEST(Comments, ABreakAtAPromptChangesNothing) {
    const std::string archive = thirty_with_comments();
    const std::vector<std::vector<std::string>> commands = {
        {"ac", "test", "NEW.TXT"}, {"x", "test"}, {"c", "test", "F1?"}, {"vm", "test"}};
    for (const auto& args : commands) {
        harness::Sandbox box;
        box.write_file("TEST.ARC", archive);
        put_file(box, "NEW.TXT", "new");
        harness::RunOptions options;
        options.input = "\x03";  // Ctrl-C typed at the first prompt
        const harness::RunResult r = run_brenk(box, args, options);
        EXPECT_EQ(r.exit_code, 1) << args[0];
        EXPECT_EQ(box.read_file("TEST.ARC"), archive) << args[0];
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"NEW.TXT", "TEST.ARC"})) << args[0];
    }
}

// A script's </dev/null: each question is answered as an empty line or Esc
// would answer it, the run says so once and ends with 1.
TEST(Comments, EndOfInputAnswersEveryPromptAsEmpty) {
    const std::string archive = thirty_with_comments();
    const std::vector<std::vector<std::string>> commands = {{"x", "test"}, {"c", "test", "F1?"}, {"vm", "test"}};
    for (const auto& args : commands) {
        harness::Sandbox box;
        box.write_file("TEST.ARC", archive);
        const harness::RunResult r = run_brenk(box, args);
        EXPECT_EQ(r.exit_code, 1) << args[0];
        const size_t note = r.output.find("no answer: input ended\r\n");
        ASSERT_NE(note, std::string::npos) << args[0] << ": " << r.output;
        EXPECT_EQ(r.output.find("no answer", note + 1), std::string::npos) << args[0] << ": said once";
        EXPECT_EQ(r.output.find("F39"), std::string::npos) << args[0] << ": the listing stops at the first page";
        // The comments stay as they were (the archive may be written anew).
        const auto olds = [](const std::string& bytes) {
            size_t count = 0;
            for (size_t at = bytes.find("old"); at != std::string::npos; at = bytes.find("old", at + 1)) ++count;
            return count;
        };
        EXPECT_EQ(olds(box.read_file("TEST.ARC")), 30u) << args[0];
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"TEST.ARC"})) << args[0];
    }
}

}  // namespace
}  // namespace brenk_test
