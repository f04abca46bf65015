// Reading old archives: bytes in front of a header, the old stored form, and
// damaged archives, which end the run without the archive being rewritten.
#include <gtest/gtest.h>

#include "tests/brenk/arc_fixture.h"

namespace brenk_test {
namespace {

const std::string DAMAGED = "\nBRENK: TEST.ARC - error in archive.\n";

TEST(ReadArchive, SkipsUpTo128BytesBeforeAMarker) {
    struct Case {
        size_t junk;
        bool before_second;  // the junk in front of the second header instead of the first
        bool readable;
    };
    const Case cases[] = {{0, false, true}, {128, false, true}, {129, false, false},
                          {128, true, true}, {129, true, false}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.junk) + (c.before_second ? " before the second" : " in front");
        const std::string junk(c.junk, 'j');
        const std::string first = arc_entry(stored("A.TXT", "alpha"));
        const std::string second = arc_entry(stored("B.TXT", "beta"));
        const std::string archive = c.before_second ? first + junk + second + std::string("\x1A\0", 2)
                                                    : junk + first + second + std::string("\x1A\0", 2);
        harness::Sandbox box;
        box.write_file("TEST.ARC", archive);
        harness::RunResult r = run_brenk(box, {"v", "test"});
        EXPECT_EQ(r.exit_code, c.readable ? 0 : 1) << what;
        if (!c.readable) {
            EXPECT_NE(r.output.find(crlf(DAMAGED)), std::string::npos) << what;
        }
        r = run_brenk(box, {"d", "test", "b.txt"});
        if (c.readable) {
            EXPECT_EQ(r.exit_code, 0) << what;
            EXPECT_EQ(after_banner(r.output), crlf("Updating Archive: TEST.ARC\nDeleting: B.TXT\n")) << what;
            // The rewrite leaves the junk behind.
            EXPECT_EQ(box.read_file("TEST.ARC"), first + std::string("\x1A\0", 2)) << what;
        } else {
            EXPECT_EQ(r.exit_code, 1) << what;
            EXPECT_EQ(box.read_file("TEST.ARC"), archive) << what;
            EXPECT_EQ(box.list_dir(), std::vector<std::string>{"TEST.ARC"}) << what;
        }
    }
}

TEST(ReadArchive, OldStoredEntriesComeOutInTheLongForm) {
    Entry old = stored("OLD.DAT", "old stored data");
    old.method = 1;
    old.name_tail = "tail!";
    harness::Sandbox box;
    box.write_file("TEST.ARC", arc_archive({stored("GONE.TXT", "g"), old}));
    const harness::RunResult r = run_brenk(box, {"d", "test", "gone.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const Parsed p = parse_arc(box.read_file("TEST.ARC"));
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.entries.size(), 1u);
    const ParsedEntry& e = p.entries[0];
    EXPECT_EQ(e.method, 2);
    EXPECT_EQ(e.header_size, 29u);
    EXPECT_EQ(e.length, e.size);
    EXPECT_EQ(e.data, "old stored data");
    EXPECT_EQ(e.name_field, std::string("OLD.DAT\0tail!", 13));
    EXPECT_EQ(e.crc, crc16_of("old stored data"));
    EXPECT_EQ(e.date, TEST_DATE);
    EXPECT_EQ(e.time, TEST_TIME);
}

// Every command that rewrites the archive refuses one it cannot read to the
// end: the old archive stays as it was and nothing is left beside it.
TEST(ReadArchive, DamagedArchivesAreNeverRewritten) {
    const std::string a = arc_entry(stored("A.TXT", "alpha"));
    const std::string b = arc_entry(stored("B.TXT", "bravo bravo"));
    const std::string end("\x1A\0", 2);
    struct Damage {
        const char* what;
        std::string bytes;
    };
    const std::vector<Damage> damages = {
        {"cut in the data", a + b.substr(0, b.size() - 3)},
        {"cut in a header", a + b.substr(0, 20)},
        {"no end marker", a + b},
        {"cut after a marker", a + b + "\x1A"},
        {"size beyond the end", a + arc_entry([] {
             Entry e = stored("C.TXT", "c");
             e.size = 0xFFFFFFF0u;
             return e;
         }()) + end},
        {"129 bytes of junk", a + std::string(129, '\0') + b + end},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"d", "test", "a.txt"}, {"a", "test", "NEW.TXT"}, {"u", "test", "NEW.TXT"}, {"x", "test"},
    };
    for (const Damage& d : damages) {
        for (const std::vector<std::string>& command : commands) {
            const std::string what = std::string(d.what) + ", " + command[0];
            harness::Sandbox box;
            box.write_file("TEST.ARC", d.bytes);
            put_file(box, "NEW.TXT", "new");
            harness::RunOptions options;
            options.input = "an archive comment\n";
            const harness::RunResult r = run_brenk(box, command, options);
            EXPECT_EQ(r.exit_code, 1) << what;
            EXPECT_NE(r.output.find(crlf(DAMAGED)), std::string::npos) << what << r.output;
            EXPECT_EQ(box.read_file("TEST.ARC"), d.bytes) << what;
            EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"NEW.TXT", "TEST.ARC"})) << what;
        }
    }
}

// The comment area's offset comes from the file: one that points anywhere but
// at a header record in front of the signature is no comment area.
TEST(ReadArchive, HostileCommentOffsetsAreIgnored) {
    const std::string body = arc_archive({stored("A.TXT", std::string(40, 'a'))});
    const std::string sane = with_comments(body, {"kept"});
    const uint32_t offsets[] = {0, 1, 0xFFFFFFFFu, 0x80000000u, static_cast<uint32_t>(sane.size() - 8),
                                static_cast<uint32_t>(sane.size() - 39)};
    for (uint32_t offset : offsets) {
        std::string archive = sane;
        for (int i = 0; i < 4; ++i) archive[archive.size() - 4 + i] = static_cast<char>(offset >> (8 * i));
        harness::Sandbox box;
        box.write_file("TEST.ARC", archive);
        harness::RunResult r = run_brenk(box, {"vc", "test"});
        EXPECT_EQ(r.exit_code, 0) << offset;
        EXPECT_NE(r.output.find("A.TXT           " + std::string(32, ' ')), std::string::npos) << offset;
        r = run_brenk(box, {"d", "test", "none"});
        EXPECT_EQ(r.exit_code, 0) << offset;
        EXPECT_EQ(box.read_file("TEST.ARC"), body) << offset;
    }
}

// A comment area begins right behind the end marker. The same bytes inside an
// entry's data (another archive stored as the last entry, or a file made to
// look like an area) are data: no comment is shown, and none is written back.
TEST(ReadArchive, AnAreaInsideTheLastEntryIsNoCommentArea) {
    const std::string first = arc_entry(stored("A.TXT", "alpha"));
    const std::string inner = with_comments(arc_archive({stored("IN.TXT", "in")}), {"inner"}, "inner archive");
    // An area whose offset points into this very entry, where a header record,
    // an archive comment and two file comments wait.
    const uint32_t record_at = static_cast<uint32_t>(first.size() + 29 + 32);
    std::string crafted = pad32("SPOOFED ARCHIVE COMMENT") + std::string("\x01ck\0", 4) + std::string(28, ' ') +
                          pad32("spoofed A") + pad32("spoofed Z") + "JX\xAA\x55";
    for (int i = 0; i < 4; ++i) crafted += static_cast<char>(record_at >> (8 * i));
    for (const std::string& data : {inner, crafted}) {
        const std::string archive = first + arc_entry(stored("Z.BIN", data)) + std::string("\x1A\0", 2);
        harness::Sandbox box;
        box.write_file("TEST.ARC", archive);
        put_file(box, "B.TXT", "b");
        harness::RunResult r = run_brenk(box, {"vc", "test"});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output.find("spoofed"), std::string::npos) << r.output;
        EXPECT_NE(after_banner(r.output).find("Searching Archive: TEST.ARC\r\n"), std::string::npos) << r.output;
        r = run_brenk(box, {"a", "test", "B.TXT"});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        const Parsed p = parse_arc(box.read_file("TEST.ARC"));
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(names_of(p), (std::vector<std::string>{"A.TXT", "B.TXT", "Z.BIN"}));
        EXPECT_FALSE(p.has_area);
        EXPECT_EQ(p.entries[2].data, data);
    }
}

}  // namespace
}  // namespace brenk_test
