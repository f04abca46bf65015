// DEL and RD: what is removed, what is kept byte for byte, and the cases that
// leave the archive as it was.
#include <gtest/gtest.h>

#include "tests/morva/morva_cli.h"

namespace morva_test {
namespace {

// The root directory lists SUB and holds A.TXT and B.TXT; the record for SUB holds C.TXT. The
// version goes into the header, where byte 5 carries it, so a test can start from 0x03 and see
// whether the archive was rewritten.
std::string two_directories(uint8_t version = 0x04) {
    ArchiveBuilder a;
    a.header(version).directory("").subdirectory("SUB").file("A.TXT", "a").file("B.TXT", "b")
        .directory("SUB").file("C.TXT", "c").end();
    return a.bytes;
}

// Comes before every other message once the archive has been opened. A run that cannot open the
// archive prints only its error, without this line.
const std::string UPDATING = "Updating archive: ARC.MRV\n";

TEST(Delete, SelectedFilesGo) {
    struct Case {
        std::vector<std::string> names;
        std::string keys;
        std::string output;
        std::vector<std::string> left;  // empty: archive unchanged
    };
    // A name without a backslash is matched in every directory: *.* also takes C.TXT from SUB,
    // while \SUB\*.* stays in SUB. The question comes only when no file would remain, and after
    // the Deleting lines. Directory records stay even when their last file goes. An empty
    // selection still rewrites the archive, so its outline is listed here in full.
    const std::vector<Case> cases = {
        {{}, "", UPDATING + "File not found!\n\n 0 file(s) deleted.\n",
         {"D:", "S:SUB", "F:A.TXT", "F:B.TXT", "D:SUB", "F:C.TXT", "E"}},
        {{"A.TXT"}, "", UPDATING + "Directory: \\\n Deleting: A.TXT         \n\n 1 file(s) deleted.\n",
         {"D:", "S:SUB", "F:B.TXT", "D:SUB", "F:C.TXT", "E"}},
        {{"\\SUB\\*.*"}, "", UPDATING + "Directory: \\SUB\n Deleting: C.TXT         \n\n 1 file(s) deleted.\n",
         {"D:", "S:SUB", "F:A.TXT", "F:B.TXT", "D:SUB", "E"}},
        {{"*.*"}, "N",
         UPDATING + "Directory: \\\n Deleting: A.TXT         \n Deleting: B.TXT         \n"
                    "Directory: \\SUB\n Deleting: C.TXT         \n"
                    "All files are deleted! Are you sure [Y/N]?No\n",
         {}},
        {{"*.TXT"}, "Y",
         UPDATING + "Directory: \\\n Deleting: A.TXT         \n Deleting: B.TXT         \n"
                    "Directory: \\SUB\n Deleting: C.TXT         \n"
                    "All files are deleted! Are you sure [Y/N]?Yes\n\n 3 file(s) deleted.\n",
         {"D:", "S:SUB", "D:SUB", "E"}},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        // An old version on purpose: the rewritten copy gets 0x04, so an archive that still has
        // 0x03 was not replaced.
        const std::string old = two_directories(0x03);
        box.write_file("ARC.MRV", old);
        std::vector<std::string> args = {"del", "arc"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        harness::RunOptions options;
        // Keys for the Y/N question; the cases that never ask leave them empty.
        options.input = c.keys;
        harness::RunResult r = run_morva(box, args, options);
        const std::string what = c.names.empty() ? "(none)" : c.names[0];
        EXPECT_EQ(r.exit_code, 0) << what;
        EXPECT_EQ(r.output, BANNER + crlf(c.output)) << what;
        const std::string now = box.read_file("ARC.MRV");
        // Reached only by the case answered with N: the old bytes must survive whole, including
        // version 0x03, and the exit code is still 0.
        if (c.left.empty()) {
            EXPECT_EQ(now, old) << what;
        } else {
            EXPECT_EQ(outline(now), c.left) << what;
            EXPECT_EQ(now[5], 0x04) << what;
        }
        // Checked after both outcomes, because a refused deletion must clean up its temporary file
        // just as a finished one does.
        EXPECT_FALSE(box.exists("_MORVA_.$$$")) << what;
    }
    // Nothing selected: the copy replaces the archive, the same but for the version.
    harness::Sandbox box;
    box.write_file("ARC.MRV", two_directories(0x03));
    run_morva(box, {"del", "arc", "NONE"});
    // Compares whole archives, which is stricter than the outline: names, data and record order
    // must all be copied exactly, and only the version may differ.
    EXPECT_EQ(box.read_file("ARC.MRV"), two_directories(0x04));
}

TEST(RemoveDirectories, OnlyEmptyDirectories) {
    ArchiveBuilder a;
    // EMPTY holds no files but lists INNER, EMPTY\INNER holds nothing at all, and FULL holds the
    // file X. A directory is named in two places, as an entry in its parent and as a record of its
    // own, and removing it has to deal with both.
    a.header().directory("").subdirectory("EMPTY").subdirectory("FULL").directory("EMPTY")
        .subdirectory("INNER").directory("EMPTY\\INNER").directory("FULL").file("X", "x").end();
    const std::string old = a.bytes;
    struct Case {
        std::vector<std::string> names;
        std::string output;
        std::vector<std::string> left;  // empty: archive unchanged
    };
    // The count covers directory records, not parent entries, so INNER gives 0 although the entry
    // in EMPTY is gone and the archive was rewritten. A directory that is not empty or not found
    // leaves the archive alone, unlike DEL, which rewrites it even when nothing matches. The exit
    // code is 0 in all of these cases.
    const std::vector<Case> cases = {
        {{"EMPTY\\INNER"}, UPDATING + " Removing directory: \\EMPTY\\INNER \n\n 1 directories removed.\n",
         {"D:", "S:EMPTY", "S:FULL", "D:EMPTY", "D:FULL", "F:X", "E"}},
        // Without a backslash only a top-level record matches, but subdirectory
        // entries of the name go in every directory.
        {{"INNER"}, UPDATING + "\n 0 directories removed.\n",
         {"D:", "S:EMPTY", "S:FULL", "D:EMPTY", "D:EMPTY\\INNER", "D:FULL", "F:X", "E"}},
        {{"FULL"}, UPDATING + " Removing directory: \\FULL \nDirectory is not empty!\n", {}},
        {{"NONE"}, UPDATING + "Directory not found!\n", {}},
        {{}, UPDATING + "Directory not found!\n", {}},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.write_file("ARC.MRV", old);
        std::vector<std::string> args = {"rd", "arc"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        harness::RunResult r = run_morva(box, args);
        const std::string what = c.names.empty() ? "(none)" : c.names[0];
        EXPECT_EQ(r.exit_code, 0) << what;
        EXPECT_EQ(r.output, BANNER + crlf(c.output)) << what;
        if (c.left.empty()) {
            EXPECT_EQ(box.read_file("ARC.MRV"), old) << what;
        } else {
            EXPECT_EQ(outline(box.read_file("ARC.MRV")), c.left) << what;
        }
        EXPECT_FALSE(box.exists("_MORVA_.$$$")) << what;
    }
}

TEST(RemoveDirectories, MissingArchive) {
    harness::Sandbox box;
    harness::RunResult r = run_morva(box, {"rd", "arc", "X"});
    EXPECT_EQ(r.output, BANNER + crlf("Archive not found!\n"));
    EXPECT_EQ(r.exit_code, 21);
    r = run_morva(box, {"del", "arc", "X"});
    EXPECT_EQ(r.exit_code, 21);
    // Both commands ran in the same sandbox, so this shows that neither created an archive or left
    // a temporary file.
    EXPECT_EQ(box.list_dir(), std::vector<std::string>{});
}

TEST(Rewriting, DamagedArchivesAreRefusedBeforeAnythingIsWritten) {
    // The damage is late in each archive, after entries the command would act on.
    ArchiveBuilder entry_first, bad_tag, no_end, past_end;
    entry_first.header().file("A.TXT", "a").directory("").subdirectory("SUB").directory("SUB").end();
    bad_tag.header().directory("").subdirectory("SUB").file("A.TXT", "a").directory("SUB");
    // The length is passed because the last byte is zero, and a plain C string would end before
    // it.
    bad_tag.bytes += std::string("\x34\x12\x04\x00", 4);
    no_end.header().directory("").subdirectory("SUB").file("A.TXT", "a").directory("SUB");
    // The entry announces 100 bytes, but only the five of "short" follow.
    past_end.header().directory("").subdirectory("SUB").file("A.TXT", "a").directory("SUB")
        .raw_entry("B.TXT", 0, 100, 100, 0, "short");
    const std::pair<const char*, std::string> archives[] = {
        {"entry before a directory", entry_first.bytes},
        {"unknown tag", bad_tag.bytes},
        {"no end record", no_end.bytes},
        {"data past the end", past_end.bytes},
    };
    const std::vector<std::string> commands[] = {{"a", "arc", "NEW.TXT"}, {"del", "arc", "A.TXT"}, {"rd", "arc", "SUB"}};
    for (const auto& [what, bytes] : archives) {
        for (const std::vector<std::string>& command : commands) {
            harness::Sandbox box;
            box.write_file("ARC.MRV", bytes);
            // Only the add command reads this file, but it is written for all three so that one
            // expected directory listing fits every run.
            put_file(box, "NEW.TXT", "new");
            harness::RunOptions options;
            // Where A.TXT is the only file, DEL on an undamaged archive would ask its question.
            // With Y waiting, an unchanged archive cannot be explained by a missing or negative
            // answer.
            options.input = "YY";
            harness::RunResult r = run_morva(box, command, options);
            const std::string where = std::string(what) + ", " + command[0];
            EXPECT_EQ(r.exit_code, 22) << where;
            // No Deleting or Removing line appears, so the damage is found before the command
            // reports any work on an entry.
            EXPECT_EQ(r.output, BANNER + crlf(UPDATING + "Archive is damaged!\n")) << where;
            EXPECT_EQ(box.read_file("ARC.MRV"), bytes) << where;
            EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"ARC.MRV", "NEW.TXT"})) << where;
        }
    }
}

// A read-only archive is never replaced: every command that would change it
// stops before it has written anything, and says which file it could not open.
TEST(Rewriting, ReadOnlyArchivesAreNeverReplaced) {
    ArchiveBuilder old;
    old.header().directory("").subdirectory("SUB").file("A.TXT", "a").directory("SUB").end();
    const std::vector<std::string> commands[] = {
        {"a", "arc", "NEW.TXT"}, {"c", "arc", "NEW.TXT"}, {"del", "arc", "A.TXT"}, {"rd", "arc", "SUB"}};
    for (const std::vector<std::string>& command : commands) {
        harness::Sandbox box;
        box.write_file("ARC.MRV", old.bytes);
        // DOS attribute bits: 0x01 is read-only and 0x20 is archive.
        box.set_dos_attributes("ARC.MRV", 0x21);
        put_file(box, "NEW.TXT", "new");
        const harness::RunResult r = run_morva(box, command);
        EXPECT_EQ(r.exit_code, 9) << command[0];
        EXPECT_EQ(r.output, BANNER + crlf("Error opening file: ARC.MRV\n")) << command[0];
        EXPECT_EQ(box.read_file("ARC.MRV"), old.bytes) << command[0];
        // Only the read-only bit is compared; it must survive the refused command.
        EXPECT_EQ(box.dos_attributes("ARC.MRV") & 0x01, 0x01) << command[0];
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"ARC.MRV", "NEW.TXT"})) << command[0];
    }
}

}  // namespace
}  // namespace morva_test
