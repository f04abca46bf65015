// Files a program makes already held against others, and what the holder itself
// may still do with them: the temporary file of a run that must not be shared, put
// in the place of the file it replaces while both are held.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "dos/files.h"
#include "tests/harness/harness.h"

namespace {

const std::string probe = DOS_PROBE;

class HeldFiles : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("DOS_DRIVE_C", box.root().c_str(), 1); }
    void TearDown() override { ::unsetenv("DOS_DRIVE_C"); }
    std::string probe_says(std::vector<std::string> args) const { return box.run(probe, args).output; }
    harness::Sandbox box;
};

TEST_F(HeldFiles, MadeHeldAndReplacedByTheHolderOnly) {
    box.write_file("ARCH.MRV", "old");
    const dos::Result<dos::Handle> old_archive = dos::open_file("C:\\ARCH.MRV", dos::ACCESS_READ | dos::SHARE_DENY_WRITE);
    ASSERT_TRUE(old_archive.ok());
    const dos::Result<dos::Handle> temporary =
        dos::create_new_file("C:\\_TEMP_.$$$", 0, dos::ACCESS_READ_WRITE | dos::SHARE_DENY_WRITE);
    ASSERT_TRUE(temporary.ok()) << temporary.error;
    ASSERT_EQ(dos::write_file(temporary.value, "new", 3).value, 3u);

    // Another process can neither write, remove nor move either file.
    EXPECT_EQ(probe_says({"open", "_TEMP_.$$$", "65"}), "open error 32\r\n");  // write, deny none
    EXPECT_EQ(probe_says({"delete", "_TEMP_.$$$"}), "delete error 32\r\n");
    EXPECT_EQ(probe_says({"replace", "_TEMP_.$$$", "ARCH.MRV"}), "replace error 32\r\n");
    EXPECT_EQ(probe_says({"open", "_TEMP_.$$$", "64"}), "open error 0\r\n");  // reading is fine
    EXPECT_EQ(box.read_file("_TEMP_.$$$"), "new");

    // The holder may not delete what it holds, but it may put the temporary file in
    // the archive's place with both still open; the old archive stays readable
    // through its handle.
    EXPECT_EQ(dos::delete_file("C:\\_TEMP_.$$$"), dos::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(dos::replace_file("C:\\_TEMP_.$$$", "C:\\ARCH.MRV"), dos::ERROR_NONE);
    EXPECT_EQ(box.list_dir(), std::vector<std::string>{"ARCH.MRV"});
    EXPECT_EQ(box.read_file("ARCH.MRV"), "new");
    char bytes[4] = {};
    ASSERT_TRUE(dos::seek_file(old_archive.value, 0, dos::SEEK_FROM_START).ok());
    EXPECT_EQ(dos::read_file(old_archive.value, bytes, 3).value, 3u);
    EXPECT_STREQ(bytes, "old");
    // Still held under its new name until it is closed.
    EXPECT_EQ(probe_says({"delete", "ARCH.MRV"}), "delete error 32\r\n");
    dos::close_file(temporary.value);
    dos::close_file(old_archive.value);
    EXPECT_EQ(probe_says({"delete", "ARCH.MRV"}), "delete error 0\r\n");
}

TEST_F(HeldFiles, ALinkAtTheNameIsNeverFollowed) {
    box.write_file("VICTIM.TXT", "keep");
    ASSERT_EQ(::symlink("VICTIM.TXT", box.path("LINK.$$$").c_str()), 0);
    ASSERT_EQ(::symlink("MISSING.TXT", box.path("DANGLING.$$$").c_str()), 0);
    for (const char* name : {"C:\\LINK.$$$", "C:\\DANGLING.$$$"}) {
        EXPECT_EQ(dos::create_new_file(name, 0, dos::SHARE_DENY_WRITE).error, dos::ERROR_FILE_EXISTS) << name;
    }
    EXPECT_EQ(box.read_file("VICTIM.TXT"), "keep");
    EXPECT_FALSE(box.exists("MISSING.TXT"));
    EXPECT_EQ(dos::create_new_file("C:\\X.$$$", 0, 0x80).error, dos::ERROR_INVALID_ACCESS);
}

}  // namespace
