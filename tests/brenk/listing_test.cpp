// The "V" listing: its columns and totals, the method words, dates across the
// century, selection, comments in the listing, and the pager keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "tests/brenk/arc_fixture.h"

namespace brenk_test {
namespace {

// Packs a DOS date: years since 1980 from bit 9, the month from bit 5, the day in the low five
// bits. 1991-05-17 gives 11 << 9 | 5 << 5 | 17 = 0x16B1. Seven bits of year reach from 1980 to
// 2107.
constexpr uint16_t date_of(int year, int month, int day) {
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
// Packs a DOS time, with seconds stored in units of two: 13:45:30 gives 13 << 11 | 45 << 5 | 15 =
// 0x6DAF. An odd second would come back one lower, so the tests use even ones.
constexpr uint16_t time_of(int hour, int minute, int second) {
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

// Expected text is written with bare line feeds and goes through crlf before it is compared. The
// heading holds three line ends, which the pager test counts.
const std::string HEADING =
    "\n"
    "Filename        Length   Method     Size   Ratio    Date      Time    CRC\n"
    "--------        ------   ------    ------  -----    ----      ----    ---\n";
const std::string CLOSING_RULE = "----            ------             ------  -----\n";

TEST(Listing, ColumnsMethodsDatesAndTotals) {
    // Each entry has ten data bytes, hence the size of 10 in each expected line, while length,
    // method and CRC are set freely and need not fit the data. The listing therefore has to report
    // the header fields as recorded.
    auto entry = [](const char* name, uint8_t method, uint32_t length, uint16_t date, uint16_t time) {
        Entry e;
        e.name = name;
        e.method = method;
        e.data = std::string(10, 'x');
        e.length = length;
        e.date = date;
        e.time = time;
        e.crc = 0x0ABC;
        return e;
    };
    // The dates include both ends of the DOS range, and years a century apart that print the same
    // two digits, such as 1999 and 2099. Methods 7, 10 and 255 have no word of their own and show
    // as Unknown.
    const std::vector<Entry> entries = {
        entry("A1.OLD", 1, 0, date_of(1980, 1, 1), time_of(0, 0, 0)),
        entry("A2", 2, 20, date_of(1999, 12, 31), time_of(23, 59, 58)),
        entry("A3", 3, 40, date_of(2000, 2, 29), time_of(1, 2, 4)),
        entry("A4", 4, 12345678, date_of(2007, 7, 7), time_of(12, 0, 0)),
        entry("A5", 5, 100, date_of(2079, 1, 9), time_of(9, 9, 10)),
        entry("A6", 6, 10, date_of(2099, 10, 10), time_of(10, 10, 10)),
        entry("A7", 7, 0, date_of(2107, 12, 31), time_of(23, 59, 58)),
        entry("A8", 8, 123456789, date_of(1991, 5, 17), time_of(13, 45, 30)),
        entry("A9", 9, 5, date_of(1991, 5, 17), time_of(13, 45, 30)),
        entry("ABCDEFGH.XYZ", 10, 1000, date_of(1991, 5, 17), time_of(13, 45, 30)),
        entry("Z", 255, 11, date_of(1991, 5, 17), time_of(13, 45, 30)),
    };
    harness::Sandbox box;
    box.write_file("TEST.ARC", arc_archive(entries));
    const harness::RunResult r = run_brenk(box, {"v", "test"});
    EXPECT_EQ(r.exit_code, 0);
    // Method 1 is read as stored with length = size; a length of 0 saves " 0%",
    // a saving of 100 shows as "00"; a length of nine digits widens its column.
    const std::string expected = "Searching Archive: TEST.ARC\n" + HEADING +
        "A1.OLD              10   Stored        10    0%   01-01-80  00:00:00  0ABC\n"
        "A2                  20   Stored        10   50%   12-31-99  23:59:58  0ABC\n"
        "A3                  40   Packed        10   75%   02-29-00  01:02:04  0ABC\n"
        "A4            12345678  Squeezed       10   00%   07-07-07  12:00:00  0ABC\n"
        "A5                 100  crunched       10   90%   01-09-79  09:09:10  0ABC\n"
        "A6                  10  crunched       10    0%   10-10-99  10:10:10  0ABC\n"
        "A7                   0  Unknown        10    0%   12-31-07  23:59:58  0ABC\n"
        "A8            123456789  Crunched       10   00%   05-17-91  13:45:30  0ABC\n"
        "A9                   5  Squashed       10   36%   05-17-91  13:45:30  0ABC\n"
        "ABCDEFGH.XYZ      1000  Unknown        10   99%   05-17-91  13:45:30  0ABC\n"
        "Z                   11  Unknown        10   10%   05-17-91  13:45:30  0ABC\n" +
        CLOSING_RULE +
        "0011          135803663                110   00%\n";
    // The expected ratios fit 100 minus the whole part of size * 100 / length, so a fraction
    // raises the saving: 10 of 11 gives 100 - 90 = 10. For A9, 10 of 5 gives -100, which is 65436
    // in 16 bits, and its last two digits are the 36 shown. In the total length A1 counts as 10,
    // not as its recorded 0.
    EXPECT_EQ(after_banner(r.output), crlf(expected));
}

// Lengths and sizes of eight, nine and ten digits up to 4 GiB - 1, in an
// archive whose entry data are holes of a sparse file: every number is shown
// whole, the savings are computed without overflow, and the totals go past
// 32 bits.
TEST(Listing, BigLengthsAndSizes) {
    // The columns are name, method, length and size. The lengths add up to 4806211121, above the
    // 32-bit limit of 4294967295, while the sizes add up to 1559384486.
    const std::tuple<const char*, uint8_t, uint32_t, uint32_t> table[] = {
        {"E8.BIN", 2, 99999999, 99999999},
        {"E9.BIN", 2, 152354930, 152354930},
        {"BIG.BIN", 8, 4294967295u, 1234567890},
        {"MID.BIN", 9, 258888897, 72461667},
    };
    std::vector<Entry> entries;
    for (const auto& [name, method, length, size] : table) {
        // The entry carries no data, so arc_entry returns just the header, and the size field
        // announces bytes that the hole in the file will supply.
        entries.push_back(Entry{name, "", method, TEST_DATE, TEST_TIME, 0x1234, length, size, ""});
    }
    harness::Sandbox box;
    uint64_t end = 0;
    // This sum must follow the same steps as the writing loop below, header and then announced
    // size, or the end marker would miss the last two bytes of the file.
    for (const Entry& e : entries) end += arc_entry(e).size() + *e.size;
    box.write_file("TEST.ARC", "");
    std::error_code error;
    // The file has to exist before it can be resized, hence the empty write above. The two extra
    // bytes are for the end marker, and the error_code overload turns a refusal into a skipped
    // test instead of an exception.
    std::filesystem::resize_file(box.path("TEST.ARC"), end + 2, error);
    if (error) GTEST_SKIP() << "no sparse files here";
    {
        // Opening with in as well as out keeps the resized file; out alone would cut it to
        // nothing. The enclosing block closes the stream, and so flushes it, before the program
        // reads the archive.
        std::fstream file(box.path("TEST.ARC"), std::ios::in | std::ios::out | std::ios::binary);
        uint64_t at = 0;
        for (const Entry& e : entries) {
            const std::string header = arc_entry(e);
            file.seekp(static_cast<std::streamoff>(at));
            file.write(header.data(), static_cast<std::streamsize>(header.size()));
            at += header.size() + *e.size;
        }
        file.seekp(static_cast<std::streamoff>(at));
        // The length is passed because the marker contains a zero byte, which would end a C
        // string.
        file.write("\x1A\x00", 2);
        // A failed seek or write leaves the stream in a failed state, so one check covers the
        // whole loop.
        ASSERT_TRUE(file.good());
    }
    const harness::RunResult r = run_brenk(box, {"v", "test"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string expected = "Searching Archive: TEST.ARC\n" + HEADING +
        "E8.BIN        99999999   Stored  99999999    0%   05-17-91  13:45:30  1234\n"
        "E9.BIN        152354930   Stored  152354930    0%   05-17-91  13:45:30  1234\n"
        "BIG.BIN       4294967295  Crunched 1234567890   72%   05-17-91  13:45:30  1234\n"
        "MID.BIN       258888897  Squashed 72461667   73%   05-17-91  13:45:30  1234\n" +
        CLOSING_RULE +
        "0004          4806211121           1559384486   68%\n";
    // For BIG.BIN, 1234567890 * 100 does not fit 32 bits; computed in full, the quotient is 28 and
    // the saving 72%.
    EXPECT_EQ(after_banner(r.output), crlf(expected));
}

TEST(Listing, SelectionAndEmptyResults) {
    Entry plain = stored("README", "r");
    // The CRC-16 of the single byte "r" is 2580, so 8C00 in the listing can come only from the
    // header.
    plain.crc = 0x8C00;
    const Entry dotted = stored("NOTES.TXT", "nn");
    const Entry empty = stored("EMPTY.DAT", "");
    harness::Sandbox box;
    box.write_file("TEST.ARC", arc_archive({plain, dotted, empty}));
    struct Case {
        std::vector<std::string> specs;
        std::string lines;  // entry lines, or "" for none
    };
    // "*" without a dot takes just names that have no extension, and "NOTES" does not find
    // NOTES.TXT. Matching ignores case, and entries appear in archive order, not in the order of
    // the specs. A spec with a drive or directory matches nothing.
    const std::vector<Case> cases = {
        {{"*"}, "README               1   Stored         1    0%   05-17-91  13:45:30  8C00\n"},
        {{"*.dat", "readme"},
         "README               1   Stored         1    0%   05-17-91  13:45:30  8C00\n"
         "EMPTY.DAT            0   Stored         0    0%   05-17-91  13:45:30  0000\n"},
        {{"C:*.*"}, ""},
        {{"X/*.*"}, ""},
        {{"NOTES"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"v", "test"};
        args.insert(args.end(), c.specs.begin(), c.specs.end());
        const harness::RunResult r = run_brenk(box, args);
        EXPECT_EQ(r.exit_code, 0) << c.specs[0];
        std::string expected = "Searching Archive: TEST.ARC\n";
        if (c.lines.empty()) {
            expected += "No file(s) found.\n";
        } else {
            // Each expected line ends in one line feed, so counting them counts the entries. The
            // "000" prefix holds for fewer than ten, and the fixed totals of 1 hold because README
            // has one byte and EMPTY.DAT adds none.
            const size_t count = std::count(c.lines.begin(), c.lines.end(), '\n');
            expected += HEADING + c.lines + CLOSING_RULE + "000" + std::to_string(count) +
                        "                 1                  1    0%\n";
        }
        EXPECT_EQ(after_banner(r.output), crlf(expected)) << c.specs[0];
    }
}

TEST(Listing, CommentsInsteadOfSizes) {
    const std::string archive = with_comments(arc_archive({stored("A.TXT", "aaaa"), stored("B.TXT", "b")}),
                                              {"first", "second \x1B[2J"}, "the archive");
    harness::Sandbox box;
    box.write_file("TEST.ARC", archive);
    harness::RunResult r = run_brenk(box, {"vc", "test"});
    EXPECT_EQ(r.exit_code, 0);
    // A comment's control bytes never reach the terminal.
    const std::string expected =
        "Searching Archive: TEST.ARC - " + pad32("the archive") + "\n"
        "\n"
        "Filename        Comment                             Date      Time    CRC\n"
        "--------        --------------------------------    ----      ----    ---\n"
        "A.TXT           " + pad32("first") + "  05-17-91  13:45:30  5AA6\n"
        "B.TXT           " + pad32("second ?[2J") + "  05-17-91  13:45:30  E981\n" +
        CLOSING_RULE +
        "0002                 5                  5    0%\n";
    // "?" replaces ESC one for one, so the comment column keeps its 32 characters. The totals line
    // still gives lengths and sizes, although the entry lines leave them out.
    EXPECT_EQ(after_banner(r.output), crlf(expected));
    // Without file comments the comment column holds spaces.
    box.write_file("TEST.ARC", arc_archive({stored("A.TXT", "aaaa")}));
    r = run_brenk(box, {"vc", "test"});
    EXPECT_NE(after_banner(r.output).find("A.TXT           " + std::string(32, ' ') + "  05-17-91"), std::string::npos);
}

// An entry name holding ESC, CR or BEL is shown with "?" for each of them
// wherever a command prints it: the listing, "Deleting:" and the comment command.
TEST(Listing, ControlBytesOfNamesNeverReachTheTerminal) {
    const std::string hostile = "E\x1B[2J\rX\x07";
    const std::string archive = arc_archive({stored(hostile, "e"), stored("Z.TXT", "z")});
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{"v", "test"}, "E?[2J?X?     "},
        {{"c", "test", "E*.*"}, "E?[2J?X?\r\nOld Comment : "},
        {{"d", "test", "E*.*"}, "Deleting: E?[2J?X?\r\n"},
    };
    for (const Case& c : cases) {
        // A new sandbox for each case, because the comment and delete commands change the archive.
        harness::Sandbox box;
        box.write_file("TEST.ARC", archive);
        harness::RunOptions options;
        options.input = "new comment\r";
        const harness::RunResult r = run_brenk(box, c.args, options);
        EXPECT_EQ(r.exit_code, 0) << c.args[0] << r.output;
        EXPECT_NE(r.output.find(c.shown), std::string::npos) << c.args[0] << r.output;
        // CR cannot be searched for here, since it is part of each line end; the "?" in its place
        // in the expected text covers it.
        EXPECT_EQ(r.output.find_first_of("\x1B\x07"), std::string::npos) << c.args[0];
    }
}

// Outside a UTF-8 locale 0x80..0x9F are 8-bit controls to a terminal (0x9B opens
// a command sequence) and show as "?"; in a UTF-8 locale every name leaves as
// UTF-8, to a pipe too.
TEST(Listing, NamesLeaveInTheLocalesEncoding) {
    harness::Sandbox box;
    // The literal is split after \x9b because a hex escape takes in all hex digits that follow,
    // and the "2" would become part of it.
    box.write_file("TEST.ARC", arc_archive({stored("H\x9b" "2JI.TXT", "x"), stored("CAF\x82.TXT", "y")}));
    // In code page 437, 0x9B is the cent sign and 0x82 is e with an acute accent. The names are
    // followed by as many spaces in both locales, so the padding counts characters and not UTF-8
    // bytes.
    const struct {
        const char* locale;
        std::string first, second;
    } cases[] = {
        {"C", "H?2JI.TXT    ", "CAF?.TXT     "},
        {"C.UTF-8", "H\xc2\xa2" "2JI.TXT    ", "CAF\xc3\xa9.TXT     "},
    };
    for (const auto& c : cases) {
        harness::RunOptions options;
        options.env = {{"LANG", c.locale}};
        const harness::RunResult r = run_brenk(box, {"v", "test"}, options);
        EXPECT_EQ(r.exit_code, 0) << c.locale;
        EXPECT_EQ(r.output.find('\x9b'), std::string::npos) << c.locale;
        EXPECT_NE(r.output.find(c.first), std::string::npos) << c.locale << ": " << r.output;
        EXPECT_NE(r.output.find(c.second), std::string::npos) << c.locale << ": " << r.output;
    }
}

TEST(Listing, PagerKeys) {
    std::vector<Entry> entries;
    for (int i = 0; i < 30; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "F%02d", i);
        entries.push_back(stored(name, "x"));
    }
    harness::Sandbox box;
    box.write_file("TEST.ARC", arc_archive(entries));
    auto line = [](int i) {
        char text[96];
        std::snprintf(text, sizeof text, "F%02d                  1   Stored         1    0%%   05-17-91  13:45:30  ", i);
        return std::string(text) + "2200\n";
    };
    // The prompt is 59 bytes long and has no line end. It is wiped by a CR, spaces over it and
    // another CR: 59 spaces after Space or Esc, 64 after Enter.
    const std::string prompt = "More: Space for next screen, \x11\xC4\xD9 for next line, Esc to quit";
    const std::string after_enter = "\r" + std::string(64, ' ') + "\r";
    const std::string after_space = "\r" + std::string(59, ' ') + "\r";
    // The range is half open: lines(0, 20) gives F00 to F19.
    auto lines = [&](int from, int to) {
        std::string s;
        for (int i = from; i < to; ++i) s += line(i);
        return s;
    };
    struct Case {
        std::string keys;
        std::string body;
    };
    // The counter starts at 1: the first prompt follows 23 line ends (the blank
    // line, the heading, the rule and 20 entries).
    const std::string first_screen = "Searching Archive: TEST.ARC\n" + HEADING + lines(0, 20) + prompt;
    // After Space, the nine remaining entries, the closing rule and the totals make 11 line ends,
    // too few for another prompt. In the Esc case, F00 to F20 were listed, hence the total of 21.
    const std::vector<Case> cases = {
        // Other keys are ignored; Enter lets one line through; Space a screen.
        {"x\r ", first_screen + after_enter + line(20) + prompt + after_space + lines(21, 30) + CLOSING_RULE +
                     "0030                30                 30    0%\n"},
        // Esc ends the entries; the totals count what was listed.
        {"\r\x1B", first_screen + after_enter + line(20) + prompt + after_space + CLOSING_RULE +
                       "0021                21                 21    0%\n"},
    };
    for (const Case& c : cases) {
        harness::RunOptions options;
        options.input = c.keys;
        const harness::RunResult r = run_brenk(box, {"vm", "test"}, options);
        EXPECT_EQ(r.exit_code, 0);
        // The whole output is compared, so an echo of the ignored "x" or an extra prompt would
        // fail the test.
        EXPECT_EQ(after_banner(r.output), crlf(c.body));
    }
}

}  // namespace
}  // namespace brenk_test
