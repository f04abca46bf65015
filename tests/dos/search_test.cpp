// Directory search: attribute rules, wildcards, "." and "..", sizes, volume labels.
#include <fcntl.h>
#include <unistd.h>

#include "dos/clock.h"
#include "dos/search.h"
#include "tests/support/layer_fixture.h"

using namespace dos;

namespace {

// Collects names in the order the search returns them, and the tests compare that order. Any error
// ends the loop, so a failed search and one without matches both give an empty list; tests that
// care about the error call find_first themselves.
std::vector<std::string> find_all(const char* spec, uint8_t attributes) {
    std::vector<std::string> names;
    FindData found;
    for (Error e = find_first(spec, attributes, found); e == ERROR_NONE; e = find_next(found)) {
        names.push_back(found.name);
    }
    return names;
}

using Strings = std::vector<std::string>;

}  // namespace

using Search = LayerTest;

TEST_F(Search, AttributesDecideWhatIsFound) {
    if (!box.has_xattrs()) GTEST_SKIP() << "no extended attributes here";
    box.make_dir("D");
    box.write_file("D/PLAIN.TXT", "1");
    box.write_file("D/RO.TXT", "2");
    box.write_file("D/HID.TXT", "3");
    box.write_file("D/SYS.TXT", "4");
    box.make_dir("D/SUB");
    box.make_dir("D/HIDSUB");
    box.set_dos_attributes("D/RO.TXT", ATTR_READ_ONLY);
    box.set_dos_attributes("D/HID.TXT", ATTR_HIDDEN);
    box.set_dos_attributes("D/SYS.TXT", ATTR_SYSTEM);
    box.set_dos_attributes("D/HIDSUB", ATTR_HIDDEN);
    // Hidden, system and directory bits widen a search: plain files are found in every case.
    // Read-only and archive bits change nothing, so RO.TXT appears even for 0. HIDSUB needs both
    // the directory and the hidden bit, and so is missing from the cases that give only one of
    // them.
    struct Case {
        uint8_t attributes;
        Strings expected;
    } cases[] = {
        {0, {"PLAIN.TXT", "RO.TXT"}},
        {ATTR_READ_ONLY | ATTR_ARCHIVE, {"PLAIN.TXT", "RO.TXT"}},
        {ATTR_HIDDEN, {"HID.TXT", "PLAIN.TXT", "RO.TXT"}},
        {ATTR_SYSTEM, {"PLAIN.TXT", "RO.TXT", "SYS.TXT"}},
        {ATTR_DIRECTORY, {".", "..", "PLAIN.TXT", "RO.TXT", "SUB"}},
        {ATTR_DIRECTORY | ATTR_HIDDEN | ATTR_SYSTEM,
         {".", "..", "HID.TXT", "HIDSUB", "PLAIN.TXT", "RO.TXT", "SUB", "SYS.TXT"}},
    };
    // The cast prints the attributes as a number; a uint8_t would be streamed as a character.
    for (const Case& c : cases) EXPECT_EQ(find_all("D\\*.*", c.attributes), c.expected) << int(c.attributes);
    // The drive's root has no "." and "..".
    EXPECT_EQ(find_all("\\*.*", ATTR_DIRECTORY), Strings{"D"});

    FindData found;
    ASSERT_EQ(find_first("D\\RO.TXT", 0, found), ERROR_NONE);
    EXPECT_EQ(found.attributes, ATTR_READ_ONLY);  // exactly as the harness set them
    EXPECT_EQ(found.size, 1u);
    ASSERT_EQ(find_first("D\\SUB", ATTR_DIRECTORY, found), ERROR_NONE);
    EXPECT_EQ(found.attributes, ATTR_DIRECTORY);
    EXPECT_EQ(found.size, 0u);
}

TEST_F(Search, WildcardsOfThe83Search) {
    for (const char* name : {"A.TXT", "AB.TXT", "ABC.TXT", "MAKEFILE", "README", "README.1ST", "x.tx"}) {
        box.write_file(name, "");
    }
    // Name and extension are matched separately. A "*" without a dot asks for an empty extension,
    // so it finds README but not README.1ST. A "?" also matches the end of a field: "A?.TXT" takes
    // A.TXT and AB.TXT but not ABC.TXT, and "*.T?" takes X.TX but not A.TXT.
    struct Case {
        const char* spec;
        Strings expected;
    } cases[] = {
        {"*.*", {"A.TXT", "AB.TXT", "ABC.TXT", "MAKEFILE", "README", "README.1ST", "X.TX"}},
        {"*", {"MAKEFILE", "README"}},
        {"*.", {"MAKEFILE", "README"}},
        {"A?.TXT", {"A.TXT", "AB.TXT"}},
        {"?.*", {"A.TXT", "X.TX"}},
        {"*.T?", {"X.TX"}},
        {"READ*.*", {"README", "README.1ST"}},
        {"readme.1st", {"README.1ST"}},
        {"C:\\*.TX", {"X.TX"}},
    };
    for (const Case& c : cases) EXPECT_EQ(find_all(c.spec, 0), c.expected) << c.spec;

    FindData found;
    EXPECT_EQ(find_first("*.ZIP", 0, found), ERROR_FILE_NOT_FOUND);
    // A missing directory is told apart from a directory without a match.
    EXPECT_EQ(find_first("NODIR\\*.*", 0, found), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(find_first("*.*", 0, found), ERROR_NONE);
    find_close(found);
    // Six of the seven files were still to come, but a closed search reports its end.
    EXPECT_EQ(find_next(found), ERROR_NO_MORE_FILES);
}

TEST_F(Search, TimeDateAndHugeSizes) {
    box.write_file("STAMP.TXT", "abc");
    box.set_mtime("STAMP.TXT", 2001, 9, 8, 7, 6, 5);
    FindData found;
    ASSERT_EQ(find_first("STAMP.TXT", 0, found), ERROR_NONE);
    EXPECT_EQ(found.date, pack_date(2001, 9, 8));
    // DOS times count in steps of two seconds, so second 5 is stored as 4.
    EXPECT_EQ(found.time, pack_time(7, 6, 4));
    EXPECT_FALSE(found.size_overflow);

    // A sparse file of 4 GiB cannot be given as a 32-bit size.
    const int fd = ::open(box.path("HUGE.BIN").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The result is kept rather than checked at once, so that the descriptor is closed before the
    // test can skip.
    const bool sized = ::ftruncate(fd, 0x100000000LL) == 0;
    ::close(fd);
    if (!sized) GTEST_SKIP() << "file system refuses a 4 GiB file";
    ASSERT_EQ(find_first("HUGE.BIN", 0, found), ERROR_NONE);
    EXPECT_TRUE(found.size_overflow);
    // The size is held at the largest 32-bit value; cutting 0x100000000 to its low 32 bits would
    // give 0, the size of an empty file.
    EXPECT_EQ(found.size, 0xFFFFFFFFu);
}

TEST_F(Search, VolumeLabels) {
    box.write_file("FILE.TXT", "");
    // Eleven label characters and the terminating null.
    char label[12];
    EXPECT_FALSE(get_volume_label(0, label).value);
    FindData found;
    // A search with the volume bit looks for the label alone, so FILE.TXT does not satisfy it.
    EXPECT_EQ(find_first("*.*", ATTR_VOLUME, found), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(set_volume_label(3, "Backup 1991"), ERROR_NONE);
    // The label was set on drive 3, which is C:, and is read back through 0, the default drive.
    ASSERT_TRUE(get_volume_label(0, label).value);
    EXPECT_STREQ(label, "BACKUP 1991");
    ASSERT_EQ(find_first("C:*.*", ATTR_VOLUME, found), ERROR_NONE);
    // A search gives the label in the form of a file name, with a dot after the eighth character:
    // "BACKUP 1" and "991".
    EXPECT_STREQ(found.name, "BACKUP 1.991");
    EXPECT_EQ(found.attributes, ATTR_VOLUME);
    EXPECT_EQ(find_next(found), ERROR_NO_MORE_FILES);
    // The label file never shows as a file.
    EXPECT_EQ(find_all("*.*", ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY), Strings{"FILE.TXT"});

    // Creating with the label attribute makes a label, as DOS does.
    const Result<Handle> made = create_file("C:DISK.ONE", ATTR_VOLUME);
    ASSERT_TRUE(made.ok());
    close_file(made.value);
    ASSERT_TRUE(get_volume_label(3, label).value);
    // The reverse of the dot above: DISK is padded with four spaces to fill the eight-character
    // name field, and ONE follows without a dot.
    EXPECT_STREQ(label, "DISK    ONE");

    EXPECT_EQ(delete_volume_label(0), ERROR_NONE);
    EXPECT_FALSE(get_volume_label(0, label).value);
    // The first delete removed the label, so a second one has nothing to find.
    EXPECT_EQ(delete_volume_label(0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(set_volume_label(10, "X"), ERROR_INVALID_DRIVE);
}
