// Move and incremental add: the final walk deletes, or clears the archive
// attribute of, exactly the files that went into the archive, with lists that
// fit one window of 64 entries and with lists that do not.
#include <gtest/gtest.h>

#include <algorithm>

#include "dos/files.h"
#include "tests/brenk/brenk_cli.h"
#include "tests/support/held_file.h"
#include "tests/support/held_run.h"

namespace brenk_test {
namespace {

// Held open deny-all through the DOS layer, so the program cannot open it.
class HeldOpen : public test_support::HeldFile {
public:
    explicit HeldOpen(const std::string& host_path)
        : HeldFile(host_path, dos::ACCESS_READ_WRITE | dos::SHARE_DENY_ALL) {}
};

std::string file_name(int i) {
    std::string name = "F";
    name += std::to_string(i);
    name += ".TXT";
    return name;
}

std::string file_data(int i) {
    std::string data = "data ";
    data += std::to_string(i);
    data += '\n';
    return data;
}

void make_files(harness::Sandbox& box, int count) {
    box.make_dir("d");
    for (int i = 0; i < count; ++i) put_file(box, "d/" + file_name(i), file_data(i));
}

std::vector<std::string> sorted_names(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// F3 sorts into the first window, F9 into the last one of a 70-file list.
const std::vector<int> COUNTS = {10, 70};

TEST(Move, DeletesOnlyTheFilesThatWentIntoTheArchive) {
    for (const int count : COUNTS) {
        harness::Sandbox box;
        make_files(box, count);
        // F1 is in the archive already, as new as the file: update keeps the
        // entry, so the file's bytes are not in the new archive and it stays.
        ASSERT_EQ(run_brenk(box, {"a", "t", "d/F1.TXT"}).exit_code, 0);
        const std::string kept_entry = read_entries(box.read_file("T.ARC"))[0].data;
        harness::RunResult r;
        {
            HeldOpen f3(box.path("d/F3.TXT"));
            HeldOpen f9(box.path("d/F9.TXT"));
            r = run_brenk(box, {"mu", "t", "d/*.TXT"});
        }
        EXPECT_EQ(r.exit_code, 1) << count;  // the files that could not be opened
        EXPECT_NE(r.output.find("BRENK: Can't open: d/F3.TXT\r\n"), std::string::npos);
        EXPECT_NE(r.output.find("BRENK: Can't open: d/F9.TXT\r\n"), std::string::npos);
        EXPECT_EQ(r.output.find("Adding:   F1.TXT"), std::string::npos);
        EXPECT_EQ(box.list_dir("d"), (std::vector<std::string>{"F1.TXT", "F3.TXT", "F9.TXT"})) << count;

        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i) {
            if (i != 3 && i != 9) expected.push_back(file_name(i));
        }
        const std::string archive = box.read_file("T.ARC");
        EXPECT_EQ(entry_names(archive), sorted_names(expected)) << count;
        EXPECT_EQ(read_entries(archive)[0].data, "data 0\n");
        EXPECT_EQ(read_entries(archive)[1].data, kept_entry);
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"T.ARC", "d"}));
    }
}

// Update and freshen keep an entry that is at least as new as its file: the
// file's bytes, whatever they are now, never went in, so it stays. Only the
// file that replaced its entry goes (and, with MU, the one that was new).
TEST(Move, UpdateAndFreshenDeleteOnlyTheFilesTheyWrote) {
    for (const char* command : {"mu", "mf"}) {
        for (const int count : COUNTS) {
            const std::string what = std::string(command) + " " + std::to_string(count);
            harness::Sandbox box;
            make_files(box, count);
            ASSERT_EQ(run_brenk(box, {"a", "t", "d/F0.TXT", "d/F1.TXT", "d/F5.TXT", "d/F8.TXT"}).exit_code, 0);
            const std::string before = box.read_file("T.ARC");
            // F0 as it was; F1 changed under an older date; F5 changed within
            // the 2-second grain of its DOS time; F8 newer than its entry.
            box.write_file("d/F1.TXT", "new, never archived\n");
            box.set_dos_time("d/F1.TXT", TEST_DATE - 1, TEST_TIME);
            box.write_file("d/F5.TXT", "changed within the grain\n");
            box.set_mtime("d/F5.TXT", 2021, 3, 4, 14, 5, 39);
            box.set_dos_time("d/F8.TXT", TEST_DATE + 1, TEST_TIME);
            const harness::RunResult r = run_brenk(box, {command, "t", "d/*.TXT"});
            EXPECT_EQ(r.exit_code, 0) << what << r.output;
            const std::vector<std::string> left = box.list_dir("d");
            for (const char* name : {"F0.TXT", "F1.TXT", "F5.TXT"}) {
                EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << what << " " << name;
            }
            EXPECT_EQ(std::count(left.begin(), left.end(), "F8.TXT"), 0) << what;
            EXPECT_EQ(box.read_file("d/F1.TXT"), "new, never archived\n");
            // MF adds nothing else; MU also moves the files that were not in the archive.
            EXPECT_EQ(left.size(), command[1] == 'f' ? static_cast<size_t>(count - 1) : 3u) << what;
            const std::vector<Entry> entries = read_entries(box.read_file("T.ARC"));
            EXPECT_EQ(entries.size(), command[1] == 'f' ? 4u : static_cast<size_t>(count)) << what;
            const std::vector<Entry> old_entries = read_entries(before);
            EXPECT_EQ(entries[1].data, old_entries[1].data) << what;  // F1 keeps its old bytes
        }
    }
}

// Long host names are found under aliases numbered among the names of their
// directory; deleting one renumbers the others. Each file that goes is the one
// that went into the archive, never another that took over its alias.
TEST(Move, LongHostNamesAreDeletedAsTheFilesThatWereArchived) {
    struct Case {
        std::vector<std::string> specs;
        std::vector<std::string> left;  // host names
    };
    const std::vector<Case> cases = {
        {{"LONGNA~2.TXT", "LONGNA~1.TXT"}, {"longname3.txt"}},
        {{"LONGNA~2.TXT", "LONGNA~3.TXT"}, {"longname1.txt"}},
        {{"*.TXT"}, {}},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        for (int i = 1; i <= 3; ++i) put_file(box, "longname" + std::to_string(i) + ".txt", file_data(i));
        std::vector<std::string> args = {"m", "t"};
        args.insert(args.end(), c.specs.begin(), c.specs.end());
        const harness::RunResult r = run_brenk(box, args);
        EXPECT_EQ(r.exit_code, 0) << c.specs[0] << r.output;
        std::vector<std::string> left = c.left;
        left.push_back("T.ARC");
        EXPECT_EQ(box.list_dir(), sorted_names(left)) << c.specs[0];
        // What was deleted is in the archive.
        const std::vector<Entry> entries = read_entries(box.read_file("T.ARC"));
        EXPECT_EQ(entries.size(), 3 - c.left.size()) << c.specs[0];
        for (const Entry& e : entries) {
            const std::string host = "longname" + e.data.substr(5, 1) + ".txt";
            EXPECT_EQ(std::count(c.left.begin(), c.left.end(), host), 0) << e.name;
        }
    }
}

TEST(Incremental, TakesAndClearsTheArchiveAttribute) {
    for (const int count : COUNTS) {
        harness::Sandbox box;
        if (!box.has_xattrs()) GTEST_SKIP() << "no extended attributes for the archive attribute";
        make_files(box, count);
        for (int i = 0; i < count; ++i) box.set_dos_attributes("d/" + file_name(i), 0x20);
        box.set_dos_attributes("d/F2.TXT", 0x00);
        harness::RunResult r;
        {
            HeldOpen f3(box.path("d/F3.TXT"));
            HeldOpen f9(box.path("d/F9.TXT"));
            r = run_brenk(box, {"i", "t", "d/*.TXT"});
        }
        EXPECT_EQ(r.exit_code, 1) << r.output;
        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i) {
            if (i != 2 && i != 3 && i != 9) expected.push_back(file_name(i));
        }
        EXPECT_EQ(entry_names(box.read_file("T.ARC")), sorted_names(expected)) << count;
        for (int i = 0; i < count; ++i) {
            const uint8_t want = (i == 3 || i == 9) ? 0x20 : 0x00;
            EXPECT_EQ(box.dos_attributes("d/" + file_name(i)) & 0x20, want) << count << " " << file_name(i);
        }
        EXPECT_EQ(box.list_dir("d").size(), static_cast<size_t>(count));
    }
}

// A file whose bytes change between two readings (the two passes of its
// compression, or the reading ahead and the one at its turn with threads): the
// archive holds the second reading, yet the file may hold newer bytes still, so
// a move keeps it and incremental add leaves its archive attribute; the run
// says so and ends with 1. The file beside it goes as usual.
TEST(ChangedFile, StaysWithItsArchiveAttribute) {
    struct Case {
        const char* command;
        const char* threads;
    } cases[] = {{"m", "1"}, {"i", "1"}, {"m", "4"}, {"i", "4"}};
    for (const Case& c : cases) {
        harness::Sandbox box;
        const bool incremental = std::string(c.command) == "i";
        if (incremental && !box.has_xattrs()) GTEST_SKIP() << "no extended attributes for the archive attribute";
        // Noise is stored: its copy is the second reading, straight from the file.
        put_file(box, "A.DAT", noise_bytes(100000, 1));
        put_file(box, "B.TXT", "moved\n");
        box.set_dos_attributes("A.DAT", 0x20);
        box.set_dos_attributes("B.TXT", 0x20);
        const std::string newer = noise_bytes(100000, 2);
        harness::RunResult r;
        {
            test_support::HeldRun run(box, BRENK_HELD_EXE, {c.command, "t", "*.*"},
                                      {{"BRENK_HOLD_AT", "second-reading"}, {"ARCHIVERS_THREADS", c.threads}},
                                      "BRENK_HOLD_FIFO");
            ASSERT_TRUE(run.held()) << c.command << run.release().output;
            box.write_file("A.DAT", newer);
            r = run.release();
        }
        EXPECT_EQ(r.exit_code, 1) << c.command << r.output;
        EXPECT_NE(r.output.find("File changed while it was read: A.DAT"), std::string::npos) << r.output;
        const std::vector<Entry> entries = read_entries(box.read_file("T.ARC"));
        ASSERT_EQ(entries.size(), 2u) << c.command;
        EXPECT_EQ(entries[0].name, "A.DAT");
        EXPECT_EQ(box.read_file("A.DAT"), newer) << c.command;
        if (incremental) {
            EXPECT_EQ(box.dos_attributes("A.DAT") & 0x20, 0x20);
            EXPECT_EQ(box.dos_attributes("B.TXT") & 0x20, 0x00);
        } else {
            EXPECT_FALSE(box.exists("B.TXT"));
        }
    }
}

}  // namespace
}  // namespace brenk_test
