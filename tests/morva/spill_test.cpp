// The output buffer in front of the temporary archive: records split across
// blocks, patches into the written file, retracts past the blocks, one block only,
// a full disk, a Ctrl-Break, and a replacement that fails.
#include <gtest/gtest.h>

#include "tests/morva/morva_cli.h"

namespace morva_test {
namespace {

harness::RunOptions with_blocks(int blocks) {
    harness::RunOptions options;
    options.env["MORVA_SPILL_BLOCKS"] = std::to_string(blocks);
    return options;
}

TEST(Spill, StoredRecordSplitAcrossTheBlockEnd) {
    // Header 7 + root record 5 + A.BIN's record 30 + 24,524 bytes: B.BIN's record
    // starts 10 bytes before the end of the first block.
    const std::string a = noise_bytes(24524, 1);
    const std::string b = noise_bytes(1000, 2);
    ArchiveBuilder expected;
    expected.header().directory("").file("A.BIN", a).file("B.BIN", b).end();
    for (int blocks : {1, 2, 15}) {
        harness::Sandbox box;
        put_file(box, "A.BIN", a);
        put_file(box, "B.BIN", b);
        harness::RunResult r = run_morva(box, {"c", "arc", "-m0"}, with_blocks(blocks));
        EXPECT_EQ(r.exit_code, 0) << blocks;
        EXPECT_EQ(box.read_file("ARC.MRV"), expected.bytes) << "blocks=" << blocks;
    }
}

TEST(Spill, EveryBlockCountGivesTheSameArchive) {
    // Compressed data longer than a block (the record is patched into the written
    // file) and noise whose compressed form is taken back past the blocks.
    const std::string text = text_bytes(300000, 7);
    const std::string noise = noise_bytes(70000, 8);
    const std::string small = text_bytes(3000, 9);
    std::string reference;
    for (int blocks : {15, 2, 1}) {
        harness::Sandbox box;
        put_file(box, "A.TXT", text);
        put_file(box, "B.BIN", noise);
        put_file(box, "C.TXT", small);
        put_file(box, "D.BIN", noise.substr(0, 30000));
        harness::RunResult r = run_morva(box, {"c", "arc"}, with_blocks(blocks));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        std::string archive = box.read_file("ARC.MRV");
        if (reference.empty()) {
            reference = archive;
        } else {
            // Taken-back bytes may stay behind the end record; nothing before it differs.
            ASSERT_GE(archive.size(), reference.size()) << blocks;
            EXPECT_EQ(archive.substr(0, reference.size()), reference) << "blocks=" << blocks;
        }
        EXPECT_EQ(outline(archive), (std::vector<std::string>{"D:", "F:A.TXT", "F:B.BIN", "F:C.TXT", "F:D.BIN", "E"}));
        r = run_morva(box, {"t", "arc"});
        EXPECT_NE(r.output.find(crlf("\n4 file(s), ok.\n")), std::string::npos) << r.output;
        box.make_dir("OUT");
        ASSERT_EQ(run_morva(box, {"e", "arc", "-dOUT"}).exit_code, 0);
        EXPECT_EQ(box.read_file("OUT/A.TXT"), text);
        EXPECT_EQ(box.read_file("OUT/B.BIN"), noise);
    }
    // The noise was stored, the text compressed.
    harness::Sandbox box;
    box.write_file("ARC.MRV", reference);
    harness::RunResult r = run_morva(box, {"l", "arc", "B.BIN"});
    EXPECT_NE(r.output.find(list_line("B", "BIN", 70000, 70000, 0, crc32_of(noise))), std::string::npos) << r.output;
}

TEST(Spill, FullDisk) {
    harness::Sandbox box;
    ArchiveBuilder old;
    old.header().directory("").file("OLD.TXT", "old").end();
    box.write_file("ARC.MRV", old.bytes);
    put_file(box, "BIG.BIN", noise_bytes(100000, 3));
    harness::RunOptions options = with_blocks(1);
    options.file_size_limit = 40000;
    harness::RunResult r = run_morva(box, {"a", "arc", "-m0"}, options);
    EXPECT_EQ(r.exit_code, 24);
    EXPECT_EQ(r.output, BANNER + crlf("Updating archive: ARC.MRV\n Adding: BIG.BIN      \nDisk full!\n"));
    EXPECT_EQ(box.read_file("ARC.MRV"), old.bytes);
    EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"ARC.MRV", "BIG.BIN"}));

    // Extracting: the write of the file runs short.
    ArchiveBuilder big;
    big.header().directory("").file("HUGE.BIN", noise_bytes(100000, 4)).end();
    box.write_file("BIG.MRV", big.bytes);
    box.make_dir("OUT");
    options.file_size_limit = 50000;
    r = run_morva(box, {"e", "big", "-dOUT"}, options);
    EXPECT_EQ(r.exit_code, 24);
    EXPECT_EQ(r.output.substr(r.output.size() - 14), crlf("\nDisk full!\n"));
}

TEST(Spill, CtrlBreakDuringAddLeavesTheArchive) {
    harness::Sandbox box;
    ArchiveBuilder old;
    old.header().directory("").file("OLD.TXT", "old").end();
    box.write_file("ARC.MRV", old.bytes);
    put_file(box, "BIG.TXT", text_bytes(600000, 5));
    // The break comes after the file's first compressed block, with more to go.
    harness::RunOptions options;
    options.env["MORVA_BREAK_AT"] = "adding";
    harness::RunResult r = box.run(MORVA_HELD_EXE, {"a", "arc", "BIG.TXT"}, options);
    EXPECT_EQ(r.exit_code, 1);
    const std::string tail = "Control Break detected.\r\n";
    ASSERT_GE(r.output.size(), tail.size());
    EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
    EXPECT_EQ(box.read_file("ARC.MRV"), old.bytes);
    EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"ARC.MRV", "BIG.TXT"}));
}

TEST(Spill, FailedReplacementKeepsTheNewArchive) {
    harness::Sandbox box;
    box.make_dir("ARC.MRV");
    box.write_file("ARC.MRV/INSIDE", "x");
    put_file(box, "A.TXT", "a");
    harness::RunResult r = run_morva(box, {"c", "arc", "A.TXT", "-m0"});
    EXPECT_EQ(r.exit_code, 15);
    EXPECT_NE(r.output.find(crlf("Error renaming file!\n")), std::string::npos) << r.output;
    ArchiveBuilder expected;
    expected.header().directory("").file("A.TXT", "a").end();
    EXPECT_EQ(box.read_file("_MORVA_.$$$"), expected.bytes);
}

}  // namespace
}  // namespace morva_test
