// Create and add: the exact archive bytes, the merge order of an update, name
// clashes, the files never added, and compression round trips.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/morva/morva_cli.h"
#include "tests/support/bytes.h"

namespace morva_test {
namespace {

// Runs the archiver's create and add commands inside a Sandbox and checks the console text, the
// exit code and the files left on disk. Expected archives are built independently with
// ArchiveBuilder and compared byte for byte, or reduced by outline to a list of records where only
// their order matters. The sizes and stored_line helpers rebuild the progress text, so a change to
// that console format has to be matched in them. Tests of refused input also check that no new
// archive appears or that the old one keeps its bytes.
std::string sizes(uint32_t a, uint32_t b) {
    auto one = [](uint32_t v) {
        char text[16];
        // Six digits is the widest plain number the column holds. Larger values are cut down to
        // whole kilobytes: 1100000 / 1024 gives 1074, printed as " 1074k", which still fills six
        // columns.
        if (v <= 999999) {
            std::snprintf(text, sizeof text, "%6lu", static_cast<unsigned long>(v));
        } else {
            std::snprintf(text, sizeof text, "%5luk", static_cast<unsigned long>(v / 1024));
        }
        return std::string(text);
    };
    return one(a) + " =>" + one(b);
}

// Only fits files stored without compression, since the same size is printed on both sides of the
// arrow. The name is padded to 13 columns. The line already ends in "\r\n", so callers join it to
// crlf() text and do not pass it through crlf().
std::string stored_line(const std::string& name, uint32_t size) {
    char text[32];
    std::snprintf(text, sizeof text, " Adding: %-13s", name.c_str());
    return text + sizes(size, size) + " OK.\r\n";
}

TEST(Create, StoredFilesGiveTheExactArchive) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "hello\n");
    put_file(box, "README", "0123456789");
    put_file(box, "EMPTY.DAT", "");
    // No file names follow the archive name, so every file in the sandbox is taken. They come out
    // in name order, EMPTY.DAT before README, although README was written first.
    harness::RunResult r = run_morva(box, {"c", "arc", "-m0"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, BANNER + crlf("Creating archive: ARC.MRV\n") + stored_line("A.TXT", 6) +
                            stored_line("EMPTY.DAT", 0) + stored_line("README", 10) +
                            crlf("\n 3 file(s) added.\n"));
    // A comparison of whole archives also covers the header, the root directory record and the end
    // record, which the console text says nothing about.
    ArchiveBuilder expected;
    expected.header().directory("").file("A.TXT", "hello\n").file("EMPTY.DAT", "").file("README", "0123456789").end();
    EXPECT_EQ(box.read_file("ARC.MRV"), expected.bytes);
    // The exact directory list proves that the run leaves nothing behind except the archive.
    EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"A.TXT", "ARC.MRV", "EMPTY.DAT", "README"}));

    // The listing of it, with the archive's own stamp on the date line.
    box.set_dos_time("ARC.MRV", TEST_DATE, TEST_TIME);
    r = run_morva(box, {"l", "arc"});
    const std::string dashes = std::string(74, '-') + "\r\n";
    // The fifth list_line argument is the Type column, 0 for a stored entry. The totals line adds
    // up the three files: 6 + 0 + 10 = 16, both original and packed.
    EXPECT_EQ(r.output, BANNER + crlf("Listing archive: ARC.MRV    Date: 03-04-21 14:05:38 [ver 0.4]\n"
                                      "Directory: \\\n"
                                      " Filename       Original  Packed  Attr    Date    Time   Type  CRC\n") +
                            dashes + list_line("A", "TXT", 6, 6, 0, crc32_of("hello\n")) +
                            list_line("EMPTY", "DAT", 0, 0, 0, 0) +
                            list_line("README", "", 10, 10, 0, crc32_of("0123456789")) + dashes +
                            crlf("   3 file(s)        16       16\n"));
}

TEST(Create, CompressedRoundTrip) {
    harness::Sandbox box;
    const std::string text = text_bytes(200000, 3);
    // More than 999999 bytes, so that the progress line for this file has to use the "k" form. The
    // 200000 bytes of TEXT.TXT stay below that limit.
    const std::string big = text_bytes(1100000, 4);
    const std::string noise = noise_bytes(5000, 5);
    put_file(box, "TEXT.TXT", text);
    put_file(box, "BIG.TXT", big);
    put_file(box, "NOISE.BIN", noise);
    put_file(box, "EMPTY", "");
    // Add with no archive present creates one, so the message expected below is "Creating", not
    // "Updating".
    harness::RunResult r = run_morva(box, {"a", "arc"});
    // An ASSERT, because everything after it reads the archive made here.
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find(crlf("Creating archive: ARC.MRV\n")), std::string::npos);
    // Progress figures are taken back with backspaces; the final ones stay.
    EXPECT_NE(r.output.find(" Adding: BIG.TXT      "), std::string::npos);
    EXPECT_NE(r.output.find("\b 1074k =>"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" Adding: EMPTY        " + sizes(0, 0) + " OK.\r\n"), std::string::npos);
    // The noise does not shrink, so the packed figure equals the original 5000. The leading
    // backspace shows that these figures replaced earlier ones on the same line.
    EXPECT_NE(r.output.find(std::string(1, '\b').append(sizes(5000, 5000)).append(" OK.\r\n")), std::string::npos);
    EXPECT_NE(r.output.find(crlf("\n 4 file(s) added.\n")), std::string::npos);

    const std::string archive = box.read_file("ARC.MRV");
    // The bound is 100000 + 550000 = 650000 bytes for the whole archive, including the 5000 bytes
    // of stored noise. It asks for real compression without fixing an exact size.
    EXPECT_LT(archive.size(), text.size() / 2 + big.size() / 2);
    r = run_morva(box, {"l", "arc"});
    // The empty file stays a compressed entry of no bytes; the noise is stored.
    EXPECT_NE(r.output.find(list_line("EMPTY", "", 0, 0, 1, 0)), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(list_line("NOISE", "BIN", 5000, 5000, 0, crc32_of(noise))), std::string::npos);

    r = run_morva(box, {"t", "arc", "-s"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find(crlf(" Testing: BIG.TXT        OK.\n")), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(crlf("\n4 file(s), ok.\n")), std::string::npos);

    // The destination directory is made before the extraction that names it with -d.
    box.make_dir("OUT");
    r = run_morva(box, {"e", "arc", "-dOUT"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(box.read_file("OUT/TEXT.TXT"), text);
    EXPECT_EQ(box.read_file("OUT/BIG.TXT"), big);
    EXPECT_EQ(box.read_file("OUT/NOISE.BIN"), noise);
    EXPECT_EQ(box.read_file("OUT/EMPTY"), "");
    // Extraction must restore the file's date and time from the archive; otherwise the file would
    // carry the moment of the test run.
    uint16_t date = 0, time = 0;
    box.get_dos_time("OUT/BIG.TXT", date, time);
    EXPECT_EQ(date, TEST_DATE);
    EXPECT_EQ(time, TEST_TIME);

    // A compression index far beyond the advice still gives a valid archive.
    r = run_morva(box, {"c", "fast", "TEXT.TXT", "-c1"});
    EXPECT_EQ(r.exit_code, 0);
    r = run_morva(box, {"c", "deep", "TEXT.TXT", "-c70000"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(run_morva(box, {"t", "fast"}).exit_code, 0);
    EXPECT_NE(run_morva(box, {"t", "deep"}).output.find("1 file(s), ok."), std::string::npos);
}

TEST(Add, MergeOrderOfAnUpdate) {
    harness::Sandbox box;
    ArchiveBuilder old;
    // The old archive has version byte 0x03 and already holds a D.TXT, so one update covers the
    // version change, a replaced file and a new file together.
    old.header(0x03).directory("").subdirectory("M").file("B.TXT", "bee").file("D.TXT", "old d")
        .directory("M").file("X.TXT", "x").end();
    box.write_file("ARC.MRV", old.bytes);
    put_file(box, "D.TXT", "new d!");
    put_file(box, "A.TXT", "ay");
    // D.TXT is named before A.TXT on purpose: if the new files were sorted by name, the expected
    // bytes would differ.
    harness::RunResult r = run_morva(box, {"a", "arc", "D.TXT", "A.TXT", "-m0"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, BANNER + crlf("Updating archive: ARC.MRV\n") + stored_line("D.TXT", 6) +
                            stored_line("A.TXT", 2) + crlf("\n 2 file(s) added.\n"));
    // Old subdirectories, old files less the replaced one, new files in the order
    // found (D.TXT was named first), other directories as they were; the version
    // byte becomes 0x04.
    ArchiveBuilder expected;
    expected.header().directory("").subdirectory("M").file("B.TXT", "bee").file("D.TXT", "new d!")
        .file("A.TXT", "ay").directory("M").file("X.TXT", "x").end();
    EXPECT_EQ(box.read_file("ARC.MRV"), expected.bytes);
    // The temporary archive must be gone once the update has succeeded.
    EXPECT_FALSE(box.exists("_MORVA_.$$$"));
}

TEST(Add, NewDirectoriesGoIntoTheTreeInNameOrder) {
    harness::Sandbox box;
    ArchiveBuilder old;
    old.header().directory("").subdirectory("M").file("B.TXT", "bee").directory("M").file("X.TXT", "x").end();
    box.write_file("ARC.MRV", old.bytes);
    put_file(box, "N.TXT", "n");
    // The destination A\N needs two new directories, A and then N inside it, which is the count in
    // the message.
    harness::RunResult r = run_morva(box, {"a", "arc", "N.TXT", "-dA\\N"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find(crlf("\n 2 directories created, 1 file(s) added.\n")), std::string::npos) << r.output;
    // In the outline, D is a directory record, S a subdirectory entry, F a file and E the end. S:A
    // goes before S:M in the root by name, while the new records D:A and D:A\N follow the existing
    // D:M.
    EXPECT_EQ(outline(box.read_file("ARC.MRV")),
              (std::vector<std::string>{"D:", "S:A", "S:M", "F:B.TXT", "D:M", "F:X.TXT", "D:A", "S:N",
                                        "D:A\\N", "F:N.TXT", "E"}));

    // Into an existing directory: its new subdirectory entry joins the old ones.
    put_file(box, "Z.TXT", "z");
    r = run_morva(box, {"a", "arc", "Z.TXT", "-dM\\K"});
    EXPECT_NE(r.output.find(crlf("\n 1 directories created, 1 file(s) added.\n")), std::string::npos) << r.output;
    // S:K lands inside M ahead of F:X.TXT, because subdirectory entries precede the files of their
    // directory. The record D:M\K itself goes last, after D:A\N.
    EXPECT_EQ(outline(box.read_file("ARC.MRV")),
              (std::vector<std::string>{"D:", "S:A", "S:M", "F:B.TXT", "D:M", "S:K", "F:X.TXT", "D:A",
                                        "S:N", "D:A\\N", "F:N.TXT", "D:M\\K", "F:Z.TXT", "E"}));

    // Create writes the root, then the directories of the destination.
    r = run_morva(box, {"c", "new", "Z.TXT", "-dP\\Q"});
    EXPECT_NE(r.output.find(crlf("\n 2 directories created, 1 file(s) added.\n")), std::string::npos);
    EXPECT_EQ(outline(box.read_file("NEW.MRV")),
              (std::vector<std::string>{"D:", "S:P", "D:P", "S:Q", "D:P\\Q", "F:Z.TXT", "E"}));
}

// A new directory is stamped with the moment it was made part of the archive:
// its subdirectory entry holds that date and time, and the listing shows them.
TEST(Add, NewDirectoriesAreStampedWithTheClock) {
    harness::Sandbox box;
    put_file(box, "X.TXT", "x");
    harness::RunOptions clock;
    clock.env["MORVA_CLOCK"] = "2023-11-05 09:07:42";  // a day whose month and day differ
    // Uses the MORVA_HELD_EXE program with the clock given in its environment, so that the stamp
    // can be compared with fixed numbers.
    const harness::RunResult r = box.run(MORVA_HELD_EXE, {"c", "arc", "X.TXT", "-dSUB"}, clock);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string bytes = box.read_file("ARC.MRV");
    // Checked before the raw offsets below are used: they are only right when SUB is the first
    // entry after the root's record.
    ASSERT_EQ(outline(bytes), (std::vector<std::string>{"D:", "S:SUB", "D:SUB", "F:X.TXT", "E"}));
    // The subdirectory entry follows the header and the root's record.
    const uint8_t* entry = reinterpret_cast<const uint8_t*>(bytes.data()) + 7 + 5;
    // DOS time keeps hours, minutes and seconds divided by two, so 09:07:42 has 21 in its low five
    // bits.
    EXPECT_EQ(test_support::get16(entry + 5), (9 << 11) | (7 << 5) | 21);  // time
    // DOS dates count years from 1980: 2023 is 43, followed by month 11 and day 5. The listing
    // below prints the same date month first, as 11-05-23.
    EXPECT_EQ(test_support::get16(entry + 7), (43 << 9) | (11 << 5) | 5);  // date
    const std::string listing = run_morva(box, {"l", "arc"}).output;
    EXPECT_NE(listing.find(" SUB             <DIR>           d----  11-05-23 09:07:42 00 00000000\r\n"),
              std::string::npos)
        << listing;
}

TEST(Add, FileAndDirectoryOfTheSameNameAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Three ways to clash: a new file X against the root directory X, a destination directory Y
    // against the stored file Y, and a new file X against the directory X inside SUB.
    const std::vector<Case> cases = {
        {{"a", "arc", "X"}, "Directory and file have the same name: \\X\n"},
        {{"a", "arc", "X", "-dY"}, "Directory and file have the same name: Y\n"},
        {{"a", "arc", "X", "-dSUB"}, "Directory and file have the same name: SUB\\X\n"},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        ArchiveBuilder old;
        old.header().directory("").subdirectory("SUB").subdirectory("X").file("Y", "y")
            .directory("SUB").subdirectory("X").directory("SUB\\X").directory("X").end();
        box.write_file("ARC.MRV", old.bytes);
        put_file(box, "X", "x");
        put_file(box, "Y", "y");
        harness::RunResult r = run_morva(box, c.args);
        EXPECT_EQ(r.exit_code, 23) << c.message;
        EXPECT_NE(r.output.find(crlf(c.message)), std::string::npos) << r.output;
        // A refusal must leave the old archive exactly as it was, with no temporary file beside
        // it.
        EXPECT_EQ(box.read_file("ARC.MRV"), old.bytes);
        EXPECT_FALSE(box.exists("_MORVA_.$$$"));
    }
}

TEST(Add, FilesThatAreNeverAdded) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "a");
    // A pattern that matches nothing is an error, and no empty archive may be written for it.
    harness::RunResult r = run_morva(box, {"a", "arc", "NONE.*"});
    EXPECT_EQ(r.output, BANNER + crlf("File not found!\n"));
    EXPECT_EQ(r.exit_code, 18);
    EXPECT_FALSE(box.exists("ARC.MRV"));

    // The archive never adds itself, nor a temporary archive left behind; the same
    // name found twice is added once.
    box.write_file("_MORVA_.$$$", "stale");
    ASSERT_EQ(run_morva(box, {"a", "arc", "-m0"}).exit_code, 0);
    // The pattern *.* also covers ARC.MRV and the leftover temporary file, and A.TXT is named a
    // second time, yet one file is added.
    r = run_morva(box, {"a", "arc", "*.*", "A.TXT", "-m0"});
    EXPECT_EQ(r.output, BANNER + crlf("Updating archive: ARC.MRV\n") + stored_line("A.TXT", 1) +
                            crlf("\n 1 file(s) added.\n"));
    EXPECT_EQ(outline(box.read_file("ARC.MRV")), (std::vector<std::string>{"D:", "F:A.TXT", "E"}));

    // The skip ends the test here, after the checks above have run. It is needed because the DOS
    // attributes set below depend on extended attributes.
    if (!box.has_xattrs()) GTEST_SKIP() << "no extended attributes here: hidden and system files not checked";
    put_file(box, "HID.TXT", "h");
    box.set_dos_attributes("HID.TXT", 0x02);
    put_file(box, "SYS.TXT", "s");
    box.set_dos_attributes("SYS.TXT", 0x04);
    // Hidden (0x02) and system (0x04) files are passed over even when named outright, which ends
    // in the same exit code 18 as a pattern without a match.
    r = run_morva(box, {"a", "arc", "HID.TXT", "SYS.TXT"});
    EXPECT_EQ(r.exit_code, 18);
}

TEST(Add, TooLittleMemory) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "a");
    harness::RunOptions options;
    options.env["DOS_MEMORY_KB"] = "100";
    harness::RunResult r = run_morva(box, {"a", "arc"}, options);
    EXPECT_EQ(r.exit_code, 16);
    // rfind with position 0 tests for a prefix, so the amount of memory printed after "left=" is
    // left open.
    EXPECT_EQ(r.output.rfind(BANNER + "Insufficient memory! Memory left=", 0), 0u) << r.output;
    EXPECT_EQ(box.list_dir(), std::vector<std::string>{"A.TXT"});
}

TEST(Add, NodePoolLimit) {
    harness::Sandbox box;
    // F0 to F648 make 649 files, one more than a run accepts here. Removing F0 below leaves 648,
    // which must succeed, so the two runs pin the limit from both sides.
    for (int i = 0; i < 649; ++i) box.write_file(std::string(1, 'F').append(std::to_string(i)), "");
    harness::RunResult r = run_morva(box, {"c", "arc", "-m0"});
    EXPECT_EQ(r.output, BANNER + crlf("Too many files!\n"));
    EXPECT_EQ(r.exit_code, 17);
    std::filesystem::remove(box.path("F0"));
    r = run_morva(box, {"c", "arc", "-m0"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find(crlf("\n 648 file(s) added.\n")), std::string::npos);
}

TEST(Add, FilesOf4GiBAreRefused) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "a");
    box.write_file("HUGE.DAT", "");
    std::error_code error;
    // 4294967296 is 2^32, one more than a 32-bit size can hold. Resizing an empty file avoids
    // writing that much data, and the error_code form lets the test skip where this fails.
    std::filesystem::resize_file(box.path("HUGE.DAT"), 4294967296ull, error);
    if (error) GTEST_SKIP() << "no sparse files here";
    harness::RunResult r = run_morva(box, {"a", "arc", "A.TXT", "HUGE.DAT"});
    // A.TXT is named first and is a valid file, yet no "Creating archive" line appears: the size
    // is refused before an archive is started.
    EXPECT_EQ(r.output, BANNER + crlf("File too large (4 GB or more): HUGE.DAT\n"));
    EXPECT_EQ(r.exit_code, 29);
    EXPECT_FALSE(box.exists("ARC.MRV"));
}

}  // namespace
}  // namespace morva_test
