// Archives as today's zip on Linux makes them: names in UTF-8 on a host without a
// code page, directory entries, and encrypted members written in one pass (their
// encryption header checks against the time). What unzip makes of the same
// archive is the reference; DOS-made members keep code page 437.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "common.h"
#include "dos/names.h"
#include "run_helpers.h"

namespace {

namespace fs = std::filesystem;

using unkavro_test::banner;
using unkavro_test::extracting;
using unkavro_test::opening;
using unkavro_test::run;
using unkavro_test::shell;
using unkavro_test::stored;

// In these three values the high byte names the host system (0 DOS, 3 Unix, 10 NTFS) and the low
// byte the version, 0x1E being 30 for 3.0. The host byte is what decides how an unflagged name is
// read.
constexpr uint16_t MADE_ON_DOS = 0x000A;
constexpr uint16_t MADE_ON_UNIX = 0x031E;
constexpr uint16_t MADE_ON_NTFS = 0x0A14;
constexpr uint16_t UTF8_FLAG = 0x0800;
// Bit 3 of the flags: the CRC and sizes follow the data, so they are not yet known when the
// encryption header is written.
constexpr uint16_t ONE_PASS_FLAG = 0x0008;

// Every file and directory under a directory, as relative paths, with the
// contents of the files.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        // Paths are relative to the root so that trees under OUT and UNZIP can be equal. The set
        // also removes any effect of the unspecified order in which the iterator visits entries.
        std::string item = fs::relative(e.path(), root).string();
        if (e.is_directory()) {
            // The ending keeps an empty directory apart from an empty file: "x/" against "x=".
            item += "/";
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            item += "=" + std::string(std::istreambuf_iterator<char>(in), {});
        }
        found.insert(item);
    }
    return found;
}

TEST(LinuxNames, Utf8NamesFromZipArriveAsUnzipWritesThem) {
    REQUIRE_TOOL("zip");
    REQUIRE_TOOL("unzip");
    harness::Sandbox box;
    box.make_dir("\xc3\x84rger");
    box.write_file("caf\xc3\xa9.txt", "coffee");
    // The literal is split because a hex escape takes in every hex digit after it: "\xbcber" would
    // read "bcbe" as one number. The same split recurs below wherever such a letter follows.
    box.write_file("\xc3\x84rger/\xc3\xbc" "ber.txt", "about");
    // The shell patterns spare the command line the non-ASCII bytes. -D leaves out directory
    // entries, so the extraction has to make the directory from the member's path alone.
    ASSERT_EQ(shell(box, "zip -q -0 -D T.ZIP caf* *rger/*"), 0);
    ASSERT_EQ(shell(box, "unzip -q T.ZIP -d UNZIP"), 0);

    // Outside a UTF-8 locale the screen gets code page 437, as for every name, but
    // 0x80..0x9F (e-acute is 0x82) are 8-bit controls there and show as "?".
    harness::RunResult r = run(box, {"-d", "T", "OUT/"});
    // The A-umlaut (0x8E) and u-umlaut (0x81) fall in the same control range as e-acute. The "?"
    // is for the screen alone: the tree comparison below shows the files under their full names.
    EXPECT_EQ(r.output, opening("T.ZIP") + extracting("OUT/caf?.txt") + extracting("OUT/?rger/?ber.txt"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(tree(box.path("OUT")), tree(box.path("UNZIP")));

    // A UTF-8 terminal shows the characters themselves.
    harness::RunOptions terminal;
    terminal.use_pty = true;
    terminal.env = {{"LANG", "C.UTF-8"}};
    r = run(box, {"-vb", "T"}, terminal);
    // The two blanks before and the CR LF after pin the whole name, so a name with extra
    // characters at either end would fail.
    EXPECT_NE(r.output.find("  caf\xc3\xa9.txt\r\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  \xc3\x84rger/\xc3\xbc" "ber.txt\r\n"), std::string::npos) << r.output;
}

TEST(LinuxNames, ArgumentsFromAUtf8TerminalSelectMembers) {
    REQUIRE_TOOL("zip");
    harness::Sandbox box;
    box.write_file("caf\xc3\xa9.txt", "coffee");
    box.write_file("plain.txt", "plain");
    ASSERT_EQ(shell(box, "zip -q -0 T.ZIP caf* plain.txt"), 0);
    box.make_dir("OUT");
    harness::RunOptions utf8;
    utf8.env = {{"LANG", "C.UTF-8"}};

    // The typed name is code page 437 like the member's, so it selects it alone.
    harness::RunResult r = run(box, {"T", "OUT/", "caf\xc3\xa9.txt"}, utf8);
    EXPECT_EQ(r.output, opening("T.ZIP") + extracting("OUT/caf\xc3\xa9.txt"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(box.read_file("OUT/caf\xc3\xa9.txt"), "coffee");
    EXPECT_FALSE(box.exists("OUT/plain.txt"));

    // A name the code page cannot hold would match nothing: the run is refused.
    r = run(box, {"-t", "T", "\xe2\x82\xac" "uro.txt"}, utf8);
    // The whole output is compared, so nothing may come between the banner and the refusal. The
    // euro sign's three bytes show as a single "?".
    EXPECT_EQ(r.output, banner() + "\r\nUNKAVRO: Name not in code page 437: ?uro.txt\r\n");
    EXPECT_EQ(r.exit_code, 9);
}

TEST(LinuxNames, WhichNamesAreUtf8) {
    struct Case {
        std::string label;
        uint16_t made_by;
        uint16_t flags;
        std::string stored;  // the name's bytes in the archive
        std::string shown;   // on the screen (code page 437, written as UTF-8 in a UTF-8 locale)
        std::string host;    // the file made, "" when the member is refused
    };
    // The flag makes a name UTF-8 whatever the host. Without it, DOS and NTFS names are code page
    // 437 even when their bytes would pass as UTF-8, and Unix names are UTF-8 if valid, else code
    // page 437. For example, C3 A9 is e-acute in the Unix row, but in the unflagged DOS row two
    // characters, a box-drawing piece and a reversed not sign, hence the six bytes in its host
    // name.
    const Case cases[] = {
        {"DOS, code page 437", MADE_ON_DOS, 0, "caf\x82.txt", "caf\x82.txt", "caf\xc3\xa9.txt"},
        {"DOS, UTF-8 bytes stay code page 437", MADE_ON_DOS, 0, "caf\xc3\xa9.txt", "caf\xc3\xa9.txt",
         "caf\xe2\x94\x9c\xe2\x8c\x90.txt"},
        {"NTFS, code page 437", MADE_ON_NTFS, 0, "caf\x82.txt", "caf\x82.txt", "caf\xc3\xa9.txt"},
        {"DOS, flagged UTF-8", MADE_ON_DOS, UTF8_FLAG, "caf\xc3\xa9.txt", "caf\x82.txt", "caf\xc3\xa9.txt"},
        {"Unix, UTF-8", MADE_ON_UNIX, 0, "caf\xc3\xa9.txt", "caf\x82.txt", "caf\xc3\xa9.txt"},
        {"Unix, not valid UTF-8: code page 437", MADE_ON_UNIX, 0, "caf\x82.txt", "caf\x82.txt", "caf\xc3\xa9.txt"},
        // An overlong "/" is no separator: the name is invalid and stays as it is.
        {"Unix, overlong slash", MADE_ON_UNIX, 0, "a\xc0\xaf" "b.txt", "a\xc0\xaf" "b.txt",
         "a\xe2\x94\x94\xc2\xbb" "b.txt"},
        {"Unix, a character code page 437 lacks", MADE_ON_UNIX, 0, "\xe2\x82\xac.txt", "?.txt", ""},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        zipbuild::Member m = stored(c.stored, "data");
        m.version_made_by = c.made_by;
        m.flags = c.flags;
        zipbuild::Archive a;
        a.members = {m};
        unkavro_test::write_zip(box, "T.ZIP", a);

        harness::RunOptions utf8;
        utf8.env = {{"LANG", "C.UTF-8"}};
        // The table gives screen names in code page 437, while this run has a UTF-8 locale: 0x82
        // becomes C3 A9. The host names are spelled out in the table instead of being derived
        // here, so a fault in this conversion would show against them.
        const std::string shown = dos::names::cp437_to_utf8(c.shown);
        harness::RunResult r = run(box, {"-vb", "T"}, utf8);
        // The listing is checked for refused members as well: a name that cannot be extracted is
        // still listed, with "?" for the character that does not fit.
        EXPECT_NE(r.output.find("  " + shown + "\r\n"), std::string::npos) << c.label << "\n" << r.output;

        box.make_dir("OUT");
        r = run(box, {"-d", "T", "OUT/"}, utf8);
        // An empty host name marks the refused member. As it is the sole member, the warning is
        // followed by the notice that nothing was done, and the destination must stay empty.
        if (c.host.empty()) {
            EXPECT_EQ(r.output, opening("T.ZIP") + "UNKAVRO: Warning! Name has characters DOS cannot hold, skipping " +
                                    shown + "\r\n" + unkavro_test::nothing_done())
                << c.label;
            EXPECT_TRUE(box.list_dir("OUT").empty()) << c.label;
        } else {
            EXPECT_EQ(r.output, opening("T.ZIP") + extracting("OUT/" + shown)) << c.label;
            EXPECT_EQ(box.list_dir("OUT"), std::vector<std::string>{c.host}) << c.label;
        }
    }
}

TEST(LinuxNames, DirectoryEntriesFromZip) {
    REQUIRE_TOOL("zip");
    REQUIRE_TOOL("unzip");
    harness::Sandbox box;
    box.make_dir("tree");
    // No file lies below this directory, so its own entry in the archive is the one thing that can
    // bring it to the destination.
    box.make_dir("tree/empty");
    box.make_dir("tree/sub");
    box.write_file("tree/sub/f.txt", "f");
    box.write_file("top.txt", "top");
    ASSERT_EQ(shell(box, "zip -q -0 -r T.ZIP tree top.txt"), 0);

    struct Case {
        bool keep_paths;
        std::string unzip;  // the same extraction by unzip
        std::string expected;
    };
    // Directory entries print no line of their own, so the expected text names the files alone.
    // Without paths both files land directly in OUT, and the comparison with unzip -j shows that
    // no directory is made for the entries.
    const Case cases[] = {
        {true, "unzip -q T.ZIP -d UNZIP", extracting("OUT/tree/sub/f.txt") + extracting("OUT/top.txt")},
        {false, "unzip -q -j T.ZIP -d UNZIP", extracting("OUT/f.txt") + extracting("OUT/top.txt")},
    };
    for (const Case& c : cases) {
        // Both cases share one sandbox. Files left from the first would spoil the tree comparison
        // and make unzip ask before overwriting. Removing a directory that is not there yet does
        // nothing, so the first round is fine too.
        fs::remove_all(box.path("OUT"));
        fs::remove_all(box.path("UNZIP"));
        box.make_dir("OUT");
        ASSERT_EQ(shell(box, c.unzip), 0);
        std::vector<std::string> args = {"T", "OUT/"};
        if (c.keep_paths) args.insert(args.begin(), "-d");
        const harness::RunResult r = run(box, args);
        EXPECT_EQ(r.output, opening("T.ZIP") + c.expected) << c.keep_paths;
        EXPECT_EQ(r.exit_code, 0) << c.keep_paths;
        EXPECT_EQ(tree(box.path("OUT")), tree(box.path("UNZIP"))) << c.keep_paths;
    }
}

TEST(LinuxNames, DirectoryEntriesStayInsideTheDestination) {
    // The defaults describe an entry as Unix zip writes it: the upper half of the attributes,
    // 0x41ED, is octal 040755, a directory's mode, and the low byte 0x10 is the DOS directory bit.
    // The DOS entry below carries just that bit.
    auto directory = [](const std::string& name, uint16_t made_by = MADE_ON_UNIX, uint32_t attributes = 0x41ED0010) {
        zipbuild::Member m = stored(name, "");
        m.version_made_by = made_by;
        m.external_attributes = attributes;
        return m;
    };
    harness::Sandbox box;
    box.make_dir("OUT");
    box.make_dir("OUTSIDE");
    // A relative link target is resolved from the directory holding the link, so this leads to the
    // sandbox's OUTSIDE, a real directory beyond the destination.
    fs::create_symlink("../OUTSIDE", box.path("OUT/LINK"));
    box.write_file("OUT/FILE", "a file");
    zipbuild::Archive a;
    // Two entries that must be made, then one for each way to fail: climbing out with "..",
    // passing through a link, naming the link itself, naming a DOS device, and meeting a plain
    // file of the same name.
    a.members = {directory("A/B/C/"), directory("D/", MADE_ON_DOS, 0x10), directory("../UP/"), directory("LINK/NEW/"),
                 directory("LINK/"),  directory("CON/"),                  directory("FILE/")};
    unkavro_test::write_zip(box, "T.ZIP", a);

    const harness::RunResult r = run(box, {"-d", "T", "OUT/"});
    // Directories that are made print nothing, and warnings come in archive order. FILE/ gets
    // another message than the rest, as its path is acceptable and fails when the directory is to
    // be created.
    EXPECT_EQ(r.output, opening("T.ZIP") + "UNKAVRO: Warning! Unsafe path, skipping ../UP/\r\n" +
                            "UNKAVRO: Warning! Unsafe path, skipping LINK/NEW/\r\n" +
                            "UNKAVRO: Warning! Unsafe path, skipping LINK/\r\n" +
                            "UNKAVRO: Warning! Unsafe path, skipping CON/\r\n" +
                            "UNKAVRO: Warning! Can't create OUT/FILE\r\n");
    // A warning gives exit code 1 although A/B/C and D were made: a refused entry does not stop
    // the ones after it.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(fs::is_directory(box.path("OUT/A/B/C")));
    EXPECT_TRUE(fs::is_directory(box.path("OUT/D")));
    // "../UP/" seen from OUT would be a directory right in the sandbox, so that is where to look
    // for it.
    EXPECT_FALSE(box.exists("UP"));
    EXPECT_TRUE(box.list_dir("OUTSIDE").empty());
    // The exact list also proves that nothing named CON appeared and that the link and the file
    // are still there.
    EXPECT_EQ(box.list_dir("OUT"), (std::vector<std::string>{"A", "D", "FILE", "LINK"}));
}

TEST(LinuxNames, EncryptedMembersFromZipE) {
    REQUIRE_TOOL("zip");
    REQUIRE_TOOL("unzip");
    harness::Sandbox box;
    box.write_file("a.txt", "first member\n");
    box.write_file("b.txt", std::string(3000, 'b'));
    ASSERT_EQ(shell(box, "zip -q -0 -e -P secret E.ZIP a.txt b.txt"), 0);

    struct Case {
        std::string password;
        bool right;
    };
    // The wrong password differs in the case of one letter, so the test also fails if the password
    // is folded to upper or lower case on its way in.
    for (const Case& c : {Case{"secret", true}, Case{"Secret", false}}) {
        const harness::RunResult r = run(box, {"-t", "-s" + c.password, "E"});
        // The + binds tighter than the ?:, so the notice that nothing was done belongs to the
        // wrong-password branch alone.
        const std::string expected =
            c.right ? " Testing: a.txt         OK\r\n Testing: b.txt         OK\r\n"
                    : "UNKAVRO: Warning! Wrong password, skipping a.txt\r\n"
                      "UNKAVRO: Warning! Wrong password, skipping b.txt\r\n" + unkavro_test::nothing_done();
        EXPECT_EQ(r.output, opening("E.ZIP") + expected) << c.password;
        EXPECT_EQ(r.exit_code, c.right ? 0 : 11) << c.password;
        // unzip has to agree on both passwords: its exit status is 0 just when the password is
        // right.
        EXPECT_EQ(shell(box, "unzip -t -P " + c.password + " E.ZIP") == 0, c.right) << c.password;
    }

    ASSERT_EQ(shell(box, "unzip -q -P secret E.ZIP -d UNZIP"), 0);
    box.make_dir("OUT");
    const harness::RunResult r = run(box, {"-ssecret", "E", "OUT/"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(tree(box.path("OUT")), tree(box.path("UNZIP")));
}

TEST(LinuxNames, OnePassMembersCheckBothBytesAgainstTheTime) {
    // A member's header carries bytes 10 and 11 of the plain encryption header.
    // The builder puts the CRC's third byte (or a given one) at 10 and its top
    // byte at 11; a time with that top byte makes the header a one-pass one.
    const std::string data = "checked";
    const uint32_t crc = zipbuild::crc32(data);
    // The time's high byte is the CRC's top byte and its low byte 0x35, so a CRC beginning with 9C
    // would give 0x9C35. Byte 11 then matches in the first two cases whatever the data is, and
    // byte 10 alone decides.
    const uint16_t time = static_cast<uint16_t>((crc >> 24) << 8 | 0x35);
    struct Case {
        std::string label;
        uint16_t flags;
        uint16_t time;
        std::optional<uint8_t> byte_10;
        bool accepted;
    };
    // In the second case 0x36 misses 0x35 by one while byte 11 still fits, so a check of byte 11
    // alone would accept it. The last two carry the same header bytes and time and differ in the
    // flag: with it the bytes must match the time, without it the CRC, and then 0x6000 is of no
    // account.
    const Case cases[] = {
        {"one pass, both bytes the time", ONE_PASS_FLAG, time, 0x35, true},
        {"one pass, byte 10 off", ONE_PASS_FLAG, time, 0x36, false},
        {"one pass, the CRC in the header", ONE_PASS_FLAG, 0x6000, std::nullopt, false},
        {"sizes ahead, the CRC in the header", 0, 0x6000, std::nullopt, true},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        zipbuild::Member m = stored("A.TXT", data);
        m.password = "pw";
        m.flags = c.flags;
        m.time = c.time;
        m.check_byte_10 = c.byte_10;
        zipbuild::Archive a;
        a.members = {m};
        unkavro_test::write_zip(box, "T.ZIP", a);
        // The password is the right one in all four cases, so a refusal can come from the check
        // bytes alone.
        const harness::RunResult r = run(box, {"-t", "-spw", "T"});
        EXPECT_EQ(r.output, opening("T.ZIP") + (c.accepted ? " Testing: A.TXT         OK\r\n"
                                                           : "UNKAVRO: Warning! Wrong password, skipping A.TXT\r\n" +
                                                                 unkavro_test::nothing_done()))
            << c.label;
    }
}

}  // namespace
