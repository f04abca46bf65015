// List, info, test and extract: exact output, the overwrite prompt, the screen,
// unsafe entry names, wildcard archive names and damaged archives.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/morva/morva_cli.h"

namespace morva_test {
namespace {

const std::string DASHES = std::string(74, '-') + "\r\n";
// Goes with the header that ArchiveBuilder writes when header() gets no argument. A version byte
// passed to it shows as two hex digits, as header(0x13) does with "ver 1.3" in
// ArchiveWithNoEntries.
const std::string DATE_LINE = "Date: 03-04-21 14:05:38 [ver 0.4]\r\n";

// Fills one %s with the name and turns \n into \r\n, as the program prints it. The buffer holds 95
// characters and snprintf cuts the rest silently, so a longer message would need a larger buffer.
std::string formatted(const char* format, const std::string& name) {
    char text[96];
    std::snprintf(text, sizeof text, format, name.c_str());
    return crlf(text);
}

// Root: a subdirectory, two good files, one of an unknown type, one with a wrong
// CRC; SUB: a second A.TXT.
std::string sample_archive() {
    ArchiveBuilder a;
    // raw_entry takes name, type, original size, packed size, CRC and data, and writes them as
    // given, so an entry can lie about its contents. The sizes add up to 18 in the root and 8 in
    // SUB, the totals that ListAndInfo expects. The 0x21 on README shows as "-a--o" in a listing
    // and sets the read-only bit on extraction.
    a.header().directory("").subdirectory("SUB").file("A.TXT", "alpha\n").file("README", "readme", 0, 0x21)
        .raw_entry("BAD.BIN", 2, 3, 3, 0, "xyz").raw_entry("C.TXT", 0, 3, 3, 0x12345678, "see")
        .directory("SUB").file("A.TXT", "second a").end();
    return a.bytes;
}

void put_archive(harness::Sandbox& box, const std::string& name, const std::string& bytes) {
    put_file(box, name, bytes);
}

// Checks the whole output of both commands, so a change of a single space in a column fails here.
TEST(Reading, ListAndInfo) {
    harness::Sandbox box;
    put_archive(box, "ARC.MRV", sample_archive());
    harness::RunResult r = run_morva(box, {"l", "arc"});
    EXPECT_EQ(r.exit_code, 0);
    // A subdirectory has no sizes: <DIR> fills both size columns, and its type and CRC are zero.
    const std::string sub_line =
        std::string(" SUB      ") + "    " + "   <DIR>         " + "  d----  03-04-21 14:05:38 00 00000000\r\n";
    // The column titles appear once, above the first directory listed. The count under the root is
    // 5 for four files, because the SUB line is counted too.
    EXPECT_EQ(r.output, BANNER + "Listing archive: ARC.MRV    " + DATE_LINE + crlf("Directory: \\\n") +
                            crlf(" Filename       Original  Packed  Attr    Date    Time   Type  CRC\n") + DASHES +
                            sub_line + list_line("A", "TXT", 6, 6, 0, crc32_of("alpha\n")) +
                            list_line("README", "", 6, 6, 0, crc32_of("readme"), "-a--o") +
                            list_line("BAD", "BIN", 3, 3, 2, 0) + list_line("C", "TXT", 3, 3, 0, 0x12345678) +
                            DASHES + crlf("   5 file(s)        18       18\n") + crlf("Directory: \\SUB\n") +
                            DASHES + list_line("A", "TXT", 8, 8, 0, crc32_of("second a")) + DASHES +
                            crlf("   1 file(s)         8        8\n"));

    // A file list selects; a backslash matches the full path.
    r = run_morva(box, {"l", "arc", "SUB\\*.*"});
    // The root has no match, so neither its name nor its totals are printed, and the column titles
    // move to the first directory that has one.
    EXPECT_EQ(r.output, BANNER + "Listing archive: ARC.MRV    " + DATE_LINE + crlf("Directory: \\SUB\n") +
                            crlf(" Filename       Original  Packed  Attr    Date    Time   Type  CRC\n") + DASHES +
                            list_line("A", "TXT", 8, 8, 0, crc32_of("second a")) + DASHES +
                            crlf("   1 file(s)         8        8\n"));
    // Without a match the list command stops after the archive line. The test and extract commands
    // add "File not found!" in the same case.
    r = run_morva(box, {"l", "arc", "NOTHING"});
    EXPECT_EQ(r.output, BANNER + "Listing archive: ARC.MRV    " + DATE_LINE);

    r = run_morva(box, {"i", "arc"});
    // The two directories are the root and SUB. The 6 files are the five real ones plus the SUB
    // entry, while the test and extract commands count 5 for the same archive.
    EXPECT_EQ(r.output, BANNER + "Archive info: ARC.MRV    " + DATE_LINE +
                            crlf(" 2 directories, 6 file(s)\n Original size: 26   Compressed size: 26\n"));
    EXPECT_EQ(r.exit_code, 0);
}

// Sizes of 8, 9 and 10 digits, up to 4 GiB - 1, list whole, and the sums of a
// directory and of the archive go past 4 GiB without wrapping.
TEST(Reading, BigSizesListWhole) {
    harness::Sandbox box;
    // Listing and info work from the records, so one to three bytes of data are enough behind the
    // huge original sizes. The packed sizes must match the data, since they lead to the next
    // record.
    ArchiveBuilder big;
    big.header().directory("").raw_entry("E.BIN", 1, 99999999, 1, 0, "e").raw_entry("N.BIN", 1, 123456789, 2, 0, "nn")
        .raw_entry("T.BIN", 1, 4294967295u, 3, 0, "ttt").end();
    put_archive(box, "ARC.MRV", big.bytes);
    harness::RunResult r = run_morva(box, {"l", "arc"});
    // 99999999 + 123456789 + 4294967295 is 4518424083; a 32-bit sum would show 223456787.
    EXPECT_EQ(r.output, BANNER + "Listing archive: ARC.MRV    " + DATE_LINE + crlf("Directory: \\\n") +
                            crlf(" Filename       Original  Packed  Attr    Date    Time   Type  CRC\n") + DASHES +
                            list_line("E", "BIN", 99999999, 1, 1, 0) + list_line("N", "BIN", 123456789, 2, 1, 0) +
                            list_line("T", "BIN", 4294967295u, 3, 1, 0) + DASHES +
                            crlf("   3 file(s)  4518424083        6\n"));
    r = run_morva(box, {"i", "arc"});
    EXPECT_EQ(r.output, BANNER + "Archive info: ARC.MRV    " + DATE_LINE +
                            crlf(" 1 directories, 3 file(s)\n Original size: 4518424083   Compressed size: 6\n"));
}

// A bad entry doesn't stop the run: BAD.BIN fails for its type and C.TXT for its CRC, and the
// entry in SUB after them is still tested. Any failed entry turns the exit code into 40.
TEST(Reading, TestReportsEveryEntry) {
    harness::Sandbox box;
    put_archive(box, "ARC.MRV", sample_archive());
    harness::RunResult r = run_morva(box, {"t", "arc"});
    EXPECT_EQ(r.exit_code, 40);  // entries failed
    EXPECT_EQ(r.output, BANNER + "Testing archive: ARC.MRV    " + DATE_LINE + crlf("Directory: \\\n") +
                            formatted(" Testing: %-13s  OK.\n", "A.TXT") +
                            formatted(" Testing: %-13s  OK.\n", "README") +
                            formatted("%-13s: Unknown type.\n", "BAD.BIN") +
                            formatted(" Testing: %-13s CRC test failed!\n", "C.TXT") +
                            crlf("Directory: \\SUB\n") + formatted(" Testing: %-13s  OK.\n", "A.TXT") +
                            crlf("\n5 file(s), 2 error(s)!\n"));
    // Testing must leave nothing on the disk.
    EXPECT_EQ(box.list_dir(), std::vector<std::string>{"ARC.MRV"});

    // A file list that matches nothing is reported but isn't a failure, so the exit code stays 0.
    r = run_morva(box, {"t", "arc", "NOTHING"});
    EXPECT_EQ(r.output, BANNER + "Testing archive: ARC.MRV    " + DATE_LINE + crlf("File not found!\n"));
    EXPECT_EQ(r.exit_code, 0);
}

// Both A.TXT entries land in OUT, since the directories of the archive aren't recreated there. The
// second one therefore meets the first and brings up the prompt, with no file prepared beforehand.
TEST(Reading, ExtractToFilesAsksBeforeOverwriting) {
    // "" is a script's </dev/null: the end of input answers no and says so.
    for (const char* answer : {"N", "Y", ""}) {
        harness::Sandbox box;
        put_archive(box, "ARC.MRV", sample_archive());
        box.make_dir("OUT");
        harness::RunOptions options;
        options.input = answer;
        harness::RunResult r = run_morva(box, {"e", "arc", "-dOUT"}, options);
        EXPECT_EQ(r.exit_code, 40);  // entries failed
        // The empty string has '\0' as its first character, so it takes the same branch as "N" and
        // only adds the line about the ended input.
        std::string second = answer[0] != 'Y'
                                 ? formatted("OUT\\%-13s: Overwrite [Y/N]? No\n", "A.TXT") +
                                       (answer[0] == '\0' ? crlf("no answer: input ended\n") : "")
                                 : formatted("OUT\\%-13s: Overwrite [Y/N]? Yes\n", "A.TXT") +
                                       formatted(" Extracting: %-13s  OK.\n", "A.TXT");
        // A refused overwrite isn't an error: the count stays at 2, for BAD.BIN and C.TXT,
        // whatever the answer is.
        EXPECT_EQ(r.output, BANNER + "Extracting archive: ARC.MRV    " + DATE_LINE + crlf("Directory: \\\n") +
                                formatted(" Extracting: %-13s  OK.\n", "A.TXT") +
                                formatted(" Extracting: %-13s  OK.\n", "README") +
                                formatted("%-13s: Unknown type.\n", "BAD.BIN") +
                                formatted(" Extracting: %-13s CRC test failed!\n", "C.TXT") +
                                crlf("Directory: \\SUB\n") + second + crlf("\n5 file(s), 2 error(s)!\n"));
        EXPECT_EQ(box.read_file("OUT/A.TXT"), answer[0] != 'Y' ? "alpha\n" : "second a");
        EXPECT_EQ(box.read_file("OUT/README"), "readme");
        // A file with a wrong CRC is kept, with the failure reported, but an unknown type creates
        // no file at all.
        EXPECT_EQ(box.read_file("OUT/C.TXT"), "see");
        EXPECT_FALSE(box.exists("OUT/BAD.BIN"));
        // The attributes and the time come from the entry, not from the moment of extraction.
        EXPECT_EQ(box.dos_attributes("OUT/README") & 0x01, 0x01);
        uint16_t date = 0, time = 0;
        box.get_dos_time("OUT/README", date, time);
        EXPECT_EQ(date, TEST_DATE);
        EXPECT_EQ(time, TEST_TIME);
    }
}

TEST(Reading, AnEndedExtractionLeavesNoPartialFile) {
    // A full disk, a Ctrl-Break and the end of a cut archive in the middle of an
    // entry, for a new file and for one that replaces a file there: the old file
    // stays whole.
    ArchiveBuilder big;
    // 16 MiB is far above the size limit of 300000 below, so the write fails in the middle of the
    // entry and not at its start or end.
    big.header().directory("").file("BIG.TXT", std::string(16 << 20, 'b')).end();
    harness::RunOptions full;
    // Answers the overwrite prompt when OUT already holds BIG.TXT. The runs into an empty OUT
    // don't need it.
    full.input = "Y";
    full.file_size_limit = 300000;
    harness::RunOptions broken;
    broken.input = "Y";
    broken.env["MORVA_BREAK_AT"] = "extracting";  // after the entry's first bytes are written
    struct Case {
        const char* what;
        harness::RunOptions options;
        int exit_code;
    };
    // A full disk ends with 24 and a break with 1, not with the 40 of failed entries: both end the
    // whole run.
    for (const Case& c : {Case{"disk full", full, 24}, Case{"Ctrl-Break", broken, 1}}) {
        for (bool existing : {false, true}) {
            harness::Sandbox box;
            put_archive(box, "ARC.MRV", big.bytes);
            box.make_dir("OUT");
            if (existing) box.write_file("OUT/BIG.TXT", "old");
            // Runs MORVA_HELD_EXE directly instead of going through run_morva, for both cases.
            harness::RunResult r = box.run(MORVA_HELD_EXE, {"e", "arc", "-dOUT"}, c.options);
            EXPECT_EQ(r.exit_code, c.exit_code) << c.what << ": " << r.output;
            // The listing must match exactly, so a temporary file left beside the old one fails
            // the test as well as a partial BIG.TXT does.
            std::vector<std::string> left;
            if (existing) left.push_back("BIG.TXT");
            EXPECT_EQ(box.list_dir("OUT"), left) << c.what;
            if (existing) {
                EXPECT_EQ(box.read_file("OUT/BIG.TXT"), "old") << c.what;
            }
        }
    }

    // An archive cut inside the entry's data, stored and compressed.
    harness::RunOptions typed_yes;
    typed_yes.input = "Y";
    harness::Sandbox maker;
    // The packed archive is made by the program itself in a sandbox of its own, so the runs below
    // start with nothing but the cut archive and OUT.
    put_file(maker, "BIG.TXT", text_bytes(400000, 7));
    ASSERT_EQ(run_morva(maker, {"a", "packed", "BIG.TXT"}).exit_code, 0);
    const std::string packed = maker.read_file("PACKED.MRV");
    for (const std::string& whole : {big.bytes, packed}) {
        for (bool existing : {false, true}) {
            harness::Sandbox box;
            // The records around the data are tiny compared with it, so half of the archive always
            // ends inside the entry's data.
            put_archive(box, "ARC.MRV", whole.substr(0, whole.size() / 2));
            box.make_dir("OUT");
            if (existing) box.write_file("OUT/BIG.TXT", "old");
            harness::RunResult r = run_morva(box, {"e", "arc", "-dOUT"}, typed_yes);
            // A cut archive ends with 22, the code for damage, and the new data is dropped. This
            // differs from a wrong CRC in a whole archive, where the file is kept and the code is
            // 40.
            EXPECT_EQ(r.exit_code, 22) << r.output;
            EXPECT_EQ(box.list_dir("OUT"), existing ? std::vector<std::string>{"BIG.TXT"} : std::vector<std::string>{});
            if (existing) {
                EXPECT_EQ(box.read_file("OUT/BIG.TXT"), "old");
            }
        }
    }
}

TEST(Reading, ExtractToTheScreen) {
    harness::Sandbox box;
    ArchiveBuilder a;
    // The length of 6 is needed to keep the zero bytes of Z.BIN; without it the string would end
    // at "ab".
    a.header().directory("").file("A.TXT", "alpha\nbeta\n").file("Z.BIN", std::string("ab\0cd\0", 6))
        .file("BAD.TXT", "bad").end();
    std::string bytes = a.bytes;
    // The end record takes the last 4 bytes, so the fifth from the end is the 'd' of "bad".
    // Flipping its lowest bit makes it 'e', which is why "bae" is printed before the CRC message.
    bytes[bytes.size() - 5] ^= 1;  // the last byte of BAD.TXT's data
    put_archive(box, "ARC.MRV", bytes);
    harness::RunResult r = run_morva(box, {"e", "arc", "-s"});
    EXPECT_EQ(r.exit_code, 40);  // entries failed
    // Text up to the first zero byte, then the last byte of each piece.
    EXPECT_EQ(r.output, BANNER + "Extracting archive: ARC.MRV    " + DATE_LINE + crlf("Directory: \\\n") +
                            formatted(" Extracting to standard output: %-13s\n", "A.TXT") + crlf("alpha\nbeta\n") +
                            formatted(" Extracting to standard output: %-13s\n", "Z.BIN") + std::string("ab\0", 3) +
                            formatted(" Extracting to standard output: %-13s\n", "BAD.TXT") + "bae" +
                            crlf("CRC test failed!\n\n3 file(s), 1 error(s)!\n"));
    EXPECT_EQ(box.list_dir(), std::vector<std::string>{"ARC.MRV"});
}

TEST(Reading, OnlyPlainDosNamesAreWrittenToDisk) {
    // Each name breaks one rule or more: path parts and drives, device names with or without an
    // extension, lower case, more than 8 characters before the dot or 3 after it, a second dot,
    // control characters, spaces, wildcards and the empty name.
    const std::vector<std::string> unsafe = {"..", ".", "A\\B", "..\\EVIL", "C:X", "/ETC", "CON",
                                             "NUL.TXT", "lower", "ABCDEFGHI", "A.BCDE", "A.B.C",
                                             "X\x01Y", "SP ACE", "A*", ""};
    harness::Sandbox box;
    ArchiveBuilder a;
    a.header().directory("");
    for (const std::string& name : unsafe) a.file(name, "payload");
    a.file("OK.TXT", "fine").end();
    put_archive(box, "ARC.MRV", a.bytes);
    box.make_dir("OUT");
    harness::RunResult r = run_morva(box, {"e", "arc", "-dOUT"});
    EXPECT_EQ(r.exit_code, 40);  // entries failed
    std::string expected = BANNER + "Extracting archive: ARC.MRV    " + DATE_LINE + crlf("Directory: \\\n");
    // The name is copied because the message shows control characters as '?', so "X\x01Y" is
    // expected as "X?Y".
    for (std::string name : unsafe) {
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        expected += formatted("%-13s: Not a DOS file name, not extracted.\n", name);
    }
    // The 16 refused names count both as files and as errors; OK.TXT, placed last, shows that the
    // run goes on after them.
    expected += formatted(" Extracting: %-13s  OK.\n", "OK.TXT") + crlf("\n17 file(s), 16 error(s)!\n");
    EXPECT_EQ(r.output, expected);
    // Looks both in OUT and above it, so that a name such as "..\EVIL" can't have put a file
    // outside the destination unnoticed.
    EXPECT_EQ(box.list_dir("OUT"), std::vector<std::string>{"OK.TXT"});
    EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"ARC.MRV", "OUT"}));

    // Testing writes nothing, so every entry is checked.
    r = run_morva(box, {"t", "arc"});
    EXPECT_NE(r.output.find(crlf("\n17 file(s), ok.\n")), std::string::npos) << r.output;
}

// With no -d option the files go to the current directory, where the archive lies, so its first
// entry would replace the file being read.
TEST(Reading, NeverExtractsOverTheArchiveItself) {
    harness::Sandbox box;
    ArchiveBuilder a;
    a.header().directory("").file("ARC.MRV", "not the archive").file("B.TXT", "b").end();
    put_archive(box, "ARC.MRV", a.bytes);
    harness::RunOptions options;
    // There is a yes for every prompt that could come, so the archive survives because the entry
    // is refused and not because an answer is lacking.
    options.input = "YYY";
    harness::RunResult r = run_morva(box, {"e", "arc"}, options);
    EXPECT_EQ(r.output, BANNER + "Extracting archive: ARC.MRV    " + DATE_LINE + crlf("Directory: \\\n") +
                            formatted("%-13s: This is the archive itself, not extracted.\n", "ARC.MRV") +
                            formatted(" Extracting: %-13s  OK.\n", "B.TXT") + crlf("\n2 file(s), 1 error(s)!\n"));
    EXPECT_EQ(box.read_file("ARC.MRV"), a.bytes);
    EXPECT_EQ(box.read_file("B.TXT"), "b");
}

// The program runs inside SUB, and each of the three runs writes to a different directory, so none
// of them meets an earlier ONE.TXT and asks about it.
TEST(Reading, DestinationOfExtraction) {
    harness::Sandbox box;
    ArchiveBuilder a;
    a.header().directory("").file("ONE.TXT", "1").end();
    box.make_dir("SUB");
    box.make_dir("SUB/OUT");
    put_archive(box, "SUB/ARC.MRV", a.bytes);
    harness::RunOptions options;
    options.cwd = "SUB";
    // "-d." doesn't mean the current directory: the file appears one level above SUB.
    EXPECT_EQ(run_morva(box, {"e", "arc", "-d."}, options).exit_code, 0);  // the root of the drive
    EXPECT_EQ(box.read_file("ONE.TXT"), "1");
    EXPECT_EQ(run_morva(box, {"e", "arc"}, options).exit_code, 0);  // the current directory
    EXPECT_EQ(box.read_file("SUB/ONE.TXT"), "1");
    // A trailing backslash is accepted, and a relative destination counts from the current
    // directory.
    EXPECT_EQ(run_morva(box, {"e", "arc", "-dOUT\\"}, options).exit_code, 0);
    EXPECT_EQ(box.read_file("SUB/OUT/ONE.TXT"), "1");
}

TEST(Reading, WildcardArchiveNames) {
    harness::Sandbox box;
    ArchiveBuilder one, two;
    one.header().directory("").file("ONE", "1").end();
    two.header().directory("").file("TWO", "2").end();
    box.make_dir("SUB");
    put_archive(box, "SUB/A1.MRV", one.bytes);
    put_archive(box, "SUB/A2.MRV", two.bytes);
    put_archive(box, "SUB/B.ZIP", one.bytes);
    // A pattern without an extension stands for .MRV files, and case doesn't matter. The banner is
    // printed once, and an empty line separates the archives.
    harness::RunResult r = run_morva(box, {"t", "sub\\a?"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, BANNER + "Testing archive: SUB\\A1.MRV    " + DATE_LINE + crlf("Directory: \\\n") +
                            formatted(" Testing: %-13s  OK.\n", "ONE") + crlf("\n1 file(s), ok.\n") + "\r\n" +
                            "Testing archive: SUB\\A2.MRV    " + DATE_LINE + crlf("Directory: \\\n") +
                            formatted(" Testing: %-13s  OK.\n", "TWO") + crlf("\n1 file(s), ok.\n"));
    // B.ZIP holds a valid archive, so it is left out only because of its extension.
    r = run_morva(box, {"i", "sub\\*"});
    EXPECT_NE(r.output.find("Archive info: SUB\\A2.MRV"), std::string::npos);
    EXPECT_EQ(r.output.find("B.ZIP"), std::string::npos);
    // The root holds only the directory SUB, so nothing matches; patterns don't search
    // subdirectories.
    r = run_morva(box, {"l", "*"});
    EXPECT_EQ(r.output, BANNER + crlf("Archive not found!\n"));
    EXPECT_EQ(r.exit_code, 21);
}

TEST(Reading, ArchiveWithNoEntries) {
    harness::Sandbox box;
    ArchiveBuilder a;
    // The root directory record is there but has no entries. The commands then print neither
    // "Directory:" nor totals, and extraction ends with 0, as with a file list that matches
    // nothing.
    a.header(0x13).directory("").end();
    put_archive(box, "ARC.MRV", a.bytes);
    harness::RunResult r = run_morva(box, {"l", "arc"});
    EXPECT_EQ(r.output, BANNER + "Listing archive: ARC.MRV    Date: 03-04-21 14:05:38 [ver 1.3]\r\n");
    r = run_morva(box, {"e", "arc"});
    EXPECT_EQ(r.output, BANNER + "Extracting archive: ARC.MRV    Date: 03-04-21 14:05:38 [ver 1.3]\r\n" +
                            crlf("File not found!\n"));
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Reading, DamagedArchives) {
    // Builds a header and a root directory record with no end record, 12 bytes in all, and appends
    // the tail.
    auto with = [](const std::string& tail) {
        ArchiveBuilder a;
        a.header().directory("");
        return a.bytes + tail;
    };
    ArchiveBuilder good;
    good.header().directory("").file("A.TXT", "alpha").end();
    // The cases below patch this archive by offset: the header fills bytes 0 to 6, the directory
    // record starts at 7 and the entry record at 12. Each record opens with a two-byte tag and a
    // two-byte size, low byte first. A change to the layout or to the builder means new offsets
    // here.
    const std::string good_bytes = good.bytes;
    struct Case {
        std::string what;
        std::string bytes;
        std::string command;
        int exit_code;
    };
    ArchiveBuilder entry_first, bad_tag, bad_dir, short_dir, long_entry, short_entry, long_end;
    entry_first.header().file("A.TXT", "a").directory("").end();
    bad_tag.header().directory("");
    // The size of 4 is valid for a record with nothing after it, so only the tag is wrong.
    bad_tag.bytes += std::string("\x34\x12\x04\x00", 4);
    std::string dir85 = with("") ;
    // Byte 9 is the low byte of the directory record's size. The record really takes 5 bytes, so 4
    // is too small to hold its contents.
    dir85[9] = 85;
    std::string dir4 = with("");
    dir4[9] = 4;
    std::string entry38 = good_bytes;
    // Byte 14 is the low byte of the entry record's size; the two copies try a value that is too
    // large and one that is too small.
    entry38[14] = 38;
    std::string entry24 = good_bytes;
    entry24[14] = 24;
    std::string end5 = good_bytes;
    // An end record is exactly 4 bytes, so a size of 5 is damage even at the very end of the
    // archive.
    end5[end5.size() - 2] = 5;
    ArchiveBuilder past_end;
    // The record promises 100 packed bytes, but only the 5 of "short" and the end record follow.
    // Listing must notice this too, although it doesn't unpack anything.
    past_end.header().directory("").raw_entry("A.TXT", 0, 100, 100, 0, "short").end();
    const std::vector<Case> cases = {
        {"magic", "QW\x1A" + good_bytes.substr(3), "l", 20},
        {"magic on test", "QV\x1B" + good_bytes.substr(3), "t", 20},
        {"header only", good_bytes.substr(0, 7), "l", 22},
        {"no end record", with(""), "t", 22},
        {"cut in a tag", good_bytes.substr(0, good_bytes.size() - 2), "l", 22},
        {"cut in an entry record", good_bytes.substr(0, 30), "l", 22},
        {"entry before a directory", entry_first.bytes, "l", 22},
        {"entry before a directory on test", entry_first.bytes, "t", 22},
        {"entry before a directory on info", entry_first.bytes, "i", 22},
        {"unknown tag", bad_tag.bytes, "l", 22},
        {"unknown tag on delete", bad_tag.bytes, "del", 22},
        {"directory record of 85", dir85, "l", 22},
        {"directory record of 4", dir4, "i", 22},
        {"entry record of 38", entry38, "t", 22},
        {"entry record of 24", entry24, "l", 22},
        {"end record of 5", end5, "l", 22},
        {"data past the end on test", past_end.bytes, "t", 22},
        {"data past the end on list", past_end.bytes, "l", 22},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.write_file("ARC.MRV", c.bytes);
        std::vector<std::string> args = {c.command, "arc"};
        // The del command also needs the name of a file to delete.
        if (c.command == "del") args.push_back("A.TXT");
        harness::RunResult r = run_morva(box, args);
        // Wrong opening bytes mean that the file isn't an archive at all and give 20; each other
        // case gives 22.
        const std::string message = c.exit_code == 20 ? "This is not a MRV archive!\r\n" : "Archive is damaged!\r\n";
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
        // Must stop the test here: with a shorter output the subtraction below would wrap and
        // substr would throw.
        ASSERT_GE(r.output.size(), message.size()) << c.what;
        // Only the end is compared, because lines about the parts read before the damage may come
        // first.
        EXPECT_EQ(r.output.substr(r.output.size() - message.size()), message) << c.what << ": " << r.output;
        // The archive must stay byte for byte the same and no work file may remain; this matters
        // most for del, the one command here that changes an archive.
        EXPECT_EQ(box.read_file("ARC.MRV"), c.bytes) << c.what;
        EXPECT_FALSE(box.exists("_MORVA_.$$$")) << c.what;
    }
}

TEST(Reading, ArchiveCutInsideTheDataOfAnEntry) {
    // The entry gets what is there and fails its CRC; the walk then finds the damage.
    harness::Sandbox box;
    put_file(box, "T.TXT", text_bytes(60000, 3));
    // Runs once with each method; the c command makes WHOLE.MRV anew in the second round.
    for (const char* method : {"-m0", "-m1"}) {
        ASSERT_EQ(run_morva(box, {"c", "whole", "T.TXT", method}).exit_code, 0) << method;
        const std::string whole = box.read_file("WHOLE.MRV");
        box.write_file("CUT.MRV", whole.substr(0, whole.size() / 2));
        harness::RunResult r = run_morva(box, {"t", "cut"});
        // The damage decides the exit code: 22, although an entry has failed as well, which alone
        // would give 40.
        EXPECT_EQ(r.exit_code, 22) << method;
        // Searched for as one string, so the two messages must be adjacent, with no line of totals
        // between them.
        EXPECT_NE(r.output.find(formatted(" Testing: %-13s CRC test failed!\nArchive is damaged!\n", "T.TXT")),
                  std::string::npos)
            << method << ": " << r.output;
    }
}

}  // namespace
}  // namespace morva_test
