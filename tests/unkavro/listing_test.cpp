// The listing: its columns, heading and totals, the country date formats, every
// sort key, -vr and -vb; and the sorted extraction order.
#include <sstream>

#include "common.h"

namespace {

using unkavro_test::opening;
using unkavro_test::run;
using unkavro_test::stored;

// Starts from a stored member without data and overwrites its directory fields, so sizes and CRC
// are free inventions that match no real bytes. Such members are fit for listing, not for
// extraction.
zipbuild::Member entry(const std::string& name, uint16_t method, uint32_t size, uint32_t packed, uint32_t crc,
                       uint16_t date, uint16_t time, uint32_t attributes) {
    zipbuild::Member m = stored(name, "");
    m.method = method;
    m.uncompressed_size = size;
    m.compressed_size = packed;
    m.crc = crc;
    m.date = date;
    m.time = time;
    m.external_attributes = attributes;
    return m;
}

// Sizes and fields only live in the directory: listing reads nothing else.
zipbuild::Archive five_members() {
    using zipbuild::dos_date;
    using zipbuild::dos_time;
    zipbuild::Archive a;
    // The values are chosen together: each sort key below gives an order of its own, and the rows
    // cover a member larger than its original size (B.TXT), an unknown method (9), a CRC above
    // 0x7FFFFFFF and a name with a directory. Changing one means working out LINES, the totals and
    // the sort table again.
    a.members = {
        entry("README", 0, 12345678, 6000000, 0x0000ABCD, dos_date(1991, 3, 5), dos_time(12, 0, 0), 0x20),
        entry("A.TXT", 6, 100000000, 1234567, 0xFFFFFFFE, dos_date(1990, 1, 2), dos_time(8, 30, 0), 0x27),
        entry("B.DOC", 3, 1000, 9, 0x12345678, dos_date(1991, 3, 5), dos_time(11, 59, 58), 0x07),
        entry("B.TXT", 1, 10, 20, 0x80000000, dos_date(2000, 12, 31), dos_time(23, 59, 0), 0x08),
        entry("DIR/C.BIN", 9, 100, 50, 0x00000001, dos_date(1985, 7, 4), dos_time(0, 0, 0), 0x06),
    };
    // The high byte 3 makes A.TXT a Unix member, so its 0x27 is not read as DOS attributes. It
    // lists as "---" where a DOS member would show "shr".
    a.members[1].version_made_by = 0x0314;
    a.members[2].flags = 1;  // encrypted
    return a;
}

const char* const RULE = " ------  ------   ----- -----   ----    ---- ";

// The brief form leaves out the CRC and attribute columns in the heading and in the rule alike, 14
// characters in each, so the two lines stay aligned.
std::string heading(bool brief) {
    std::string h = "\r\n Length  Method    Size Ratio   Date    Time ";
    if (!brief) h += "  CRC-32  Attr";
    h += "  Name\r\n";
    h += RULE;
    if (!brief) h += "  ------  ----";
    return h + "  ----\r\n";
}

// The ratio is 100 less the packed share cut to a whole percent: README packs to 48.6, cut to 48,
// which gives 52%. B.DOC's 0.9 is cut to 0 and gives 100%, and B.TXT, twice its size when packed,
// is held at 0%.
const char* const LINES[][2] = {
    // the columns up to the time, then CRC and attributes
    {"12345678  Stored  6000000  52%  03-05-91  12:00  ", "0000ABCD --w  README"},
    {"100000000  Imploded 1234567  99%  01-02-90  08:30  ", "FFFFFFFE ---  A.TXT"},
    {"   1000  Reduced2      9  100%  03-05-91  11:59  ", "12345678 shr* B.DOC"},
    {"     10  Shrunk       20   0%  12-31-00  23:59  ", "80000000 --V  B.TXT"},
    {"    100  Unknown      50  50%  07-04-85  00:00  ", "00000001 shw  DIR/C.BIN"},
};

std::string line(int i, bool brief) {
    // CRC, attributes and the blanks around them take 14 characters, with the "*" of an encrypted
    // member standing in place of a blank, so the name begins at 14 in every row.
    const std::string name = std::string(LINES[i][1]).substr(14);
    return std::string(LINES[i][0]) + (brief ? name : std::string(LINES[i][1])) + "\r\n";
}

// The gap shrinks by the same 14 characters in the brief form. The sizes are the sums over the
// five members, and 7234646 of 112346788 is 6.4 percent, cut to 6, hence 94%.
std::string totals(bool brief) {
    const std::string gap(brief ? 19 : 33, ' ');
    return " ------          ------  ---" + gap + "-------\r\n" + "112346788" + std::string(9, ' ') + "7234646  94%" +
           gap + "      5\r\n";
}

TEST(Listing, ColumnsHeadingAndTotals) {
    harness::Sandbox box;
    unkavro_test::write_zip(box, "T.ZIP", five_members());
    for (const bool brief : {false, true}) {
        const harness::RunResult r = run(box, {brief ? "-vb" : "-v", "T"});
        std::string expected = opening("T.ZIP") + heading(brief);
        for (int i = 0; i < 5; ++i) expected += line(i, brief);
        EXPECT_EQ(r.output, expected + totals(brief)) << "brief " << brief;
        EXPECT_EQ(r.exit_code, 0);
    }
}

TEST(Listing, CountryDateFormats) {
    harness::Sandbox box;
    unkavro_test::write_zip(box, "T.ZIP", five_members());
    // Month 3 and day 5 differ, so swapping them cannot go unnoticed, and the year 91 fits neither
    // place.
    const std::pair<const char*, const char*> cases[] = {{"MDY", "03-05-91"}, {"DMY", "05-03-91"}, {"YMD", "91-03-05"}};
    for (const auto& [format, date] : cases) {
        harness::RunOptions o;
        o.env["DOS_DATE_FORMAT"] = format;
        const harness::RunResult r = run(box, {"-vb", "T", "README"}, o);
        const std::string expected = std::string("12345678  Stored  6000000  52%  ") + date + "  12:00  README\r\n";
        EXPECT_NE(r.output.find(expected), std::string::npos) << format << "\n" << r.output;
    }
}

std::vector<std::string> listed_names(const std::string& output) {
    std::vector<std::string> names;
    std::istringstream in(output);
    std::string text;
    bool in_table = false;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Matches the rule under the heading and the one above the totals, so the flag is on for
        // the member lines alone.
        if (text.rfind(" ------  ", 0) == 0) {
            in_table = !in_table;
            continue;
        }
        // The name is what follows the last blank, which holds in the full and the brief form
        // alike as long as no name contains a blank.
        if (in_table) names.push_back(text.substr(text.rfind(' ') + 1));
    }
    return names;
}

TEST(Listing, SortKeysAndReverse) {
    harness::Sandbox box;
    unkavro_test::write_zip(box, "T.ZIP", five_members());
    using Names = std::vector<std::string>;
    // Some orders test more than the key's name says. -vc puts 80000000 and FFFFFFFE last, so CRCs
    // compare as unsigned numbers. -vd puts B.DOC (11:59:58) before README (12:00:00) on the same
    // day, so the time counts as well.
    const std::pair<const char*, Names> cases[] = {
        {"-v", {"README", "A.TXT", "B.DOC", "B.TXT", "DIR/C.BIN"}},
        {"-vr", {"DIR/C.BIN", "B.TXT", "B.DOC", "A.TXT", "README"}},
        {"-vn", {"A.TXT", "B.DOC", "B.TXT", "DIR/C.BIN", "README"}},
        {"-vE", {"README", "DIR/C.BIN", "B.DOC", "A.TXT", "B.TXT"}},
        {"-vs", {"B.TXT", "DIR/C.BIN", "B.DOC", "README", "A.TXT"}},
        {"-vc", {"DIR/C.BIN", "README", "B.DOC", "B.TXT", "A.TXT"}},
        {"-vd", {"DIR/C.BIN", "A.TXT", "B.DOC", "README", "B.TXT"}},
        {"-vp", {"B.TXT", "DIR/C.BIN", "README", "A.TXT", "B.DOC"}},
        {"-vbpr", {"B.DOC", "A.TXT", "README", "DIR/C.BIN", "B.TXT"}},
        {"-vns", {"B.TXT", "DIR/C.BIN", "B.DOC", "README", "A.TXT"}},  // the last letter wins
    };
    for (const auto& [option, names] : cases) {
        const harness::RunResult r = run(box, {option, "T"});
        EXPECT_EQ(listed_names(r.output), names) << option;
    }
    // Equal keys come out in the order that the scattered placement of the entries
    // (slot 32,749 mod n) and the quicksort give, not in archive order.
    harness::Sandbox ties;
    zipbuild::Archive same_size;
    // The number of names is part of the test: 32,749 mod 5 is 4, but a sixth name would make it 1
    // and change the expected order.
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"}) {
        same_size.members.push_back(stored(name, "x"));
    }
    unkavro_test::write_zip(ties, "T.ZIP", same_size);
    EXPECT_EQ(listed_names(run(ties, {"-vs", "T"}).output), (Names{"B.TXT", "A.TXT", "D.TXT", "C.TXT", "E.TXT"}));
    // -e, -x and a sort letter of -v agree on the key; the view matches base names.
    EXPECT_EQ(listed_names(run(box, {"-v", "-xs", "T", "*.BIN", "*.TXT"}).output),
              (Names{"B.TXT", "DIR/C.BIN", "A.TXT"}));
}

// Sizes of 8, 9 and 10 digits, up to 4 GiB - 1: whole numbers in a widened
// column, and ratios formed without overflow (size x 100 passes 32 bits from
// 42,949,673 bytes on), in the lines and in the totals.
TEST(Listing, BigSizesAndTheirRatios) {
    using zipbuild::dos_date;
    using zipbuild::dos_time;
    zipbuild::Archive a;
    // In 32 bits A.BIN's 50000000 x 100 would wrap to 705032704, a packed share of 14, and show
    // 86% instead of 0%.
    a.members = {
        entry("A.BIN", 0, 50000000, 50000000, 1, dos_date(1991, 3, 5), dos_time(12, 0, 0), 0x20),
        entry("B.BIN", 6, 258888897, 72461667, 2, dos_date(1991, 3, 5), dos_time(12, 0, 0), 0x20),
        entry("C.BIN", 6, 4294967295u, 3000000000u, 3, dos_date(1991, 3, 5), dos_time(12, 0, 0), 0x20),
    };
    harness::Sandbox box;
    unkavro_test::write_zip(box, "T.ZIP", a);
    const harness::RunResult r = run(box, {"-vb", "T"});
    const std::string tail = "  03-05-91  12:00  ";
    // The total length passes 4 GiB itself: a 32-bit sum would wrap from 4603856192 to 308888896.
    EXPECT_EQ(r.output, opening("T.ZIP") + heading(true) +
                            "50000000  Stored  50000000   0%" + tail + "A.BIN\r\n" +
                            "258888897  Imploded 72461667  73%" + tail + "B.BIN\r\n" +
                            "4294967295  Imploded 3000000000  31%" + tail + "C.BIN\r\n" +
                            " ------          ------  ---" + std::string(19, ' ') + "-------\r\n" + "4603856192" +
                            std::string(9, ' ') + "3122461667  33%" + std::string(19, ' ') + "      3\r\n");
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Listing, NothingSelected) {
    harness::Sandbox box;
    unkavro_test::write_zip(box, "T.ZIP", five_members());
    const harness::RunResult r = run(box, {"-v", "T", "*.XYZ"});
    // With no member selected neither heading nor totals are printed, just the notice.
    EXPECT_EQ(r.output, opening("T.ZIP") + unkavro_test::nothing_done());
    EXPECT_EQ(r.exit_code, 11);
}

TEST(Listing, ExtractionFollowsTheSortKey) {
    harness::Sandbox box;
    zipbuild::Archive a;
    a.members = {stored("B.TXT", "b"), stored("README", "r"), stored("B.DOC", "d"), stored("A.TXT", "a")};
    unkavro_test::write_zip(box, "T.ZIP", a);
    // The second e of -ee is the key, the extension, so README with none comes first, then DOC,
    // then TXT. The archive stores B.TXT first, so archive order could not pass.
    const harness::RunResult r = run(box, {"-t", "-ee", "T"});
    EXPECT_EQ(r.output, opening("T.ZIP") + " Testing: README        OK\r\n Testing: B.DOC         OK\r\n" +
                            " Testing: A.TXT         OK\r\n Testing: B.TXT         OK\r\n");
}

}  // namespace
