// Output files: the target changes only at commit, in one rename; everything not
// committed is removed; nothing that is already there is ever written through.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "tests/support/layer_fixture.h"

namespace {

using Names = std::vector<std::string>;

class OutputFileTest : public LayerTest {
protected:
    // A failed ASSERT returns only from this helper, not from the test that called it, so the test
    // runs on with its own checks.
    static void put(common::OutputFile& file, const std::string& bytes) {
        ASSERT_EQ(file.write(bytes.data(), static_cast<uint32_t>(bytes.size())), dos::ERROR_NONE);
    }
};

TEST_F(OutputFileTest, TargetChangesOnlyWhenCommitted) {
    box.write_file("OUT.DAT", "old");
    common::OutputFile file;
    ASSERT_EQ(file.open("OUT.DAT"), dos::ERROR_NONE);
    put(file, "new bytes");
    EXPECT_EQ(box.read_file("OUT.DAT"), "old");
    // The two names are the untouched target and the temporary file that takes the writes.
    EXPECT_EQ(box.list_dir().size(), 2u);
    ASSERT_EQ(file.commit(), dos::ERROR_NONE);
    // A successful commit closes the object, which is why the same one can be opened again below
    // for another target.
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(box.read_file("OUT.DAT"), "new bytes");
    EXPECT_EQ(box.list_dir(), Names{"OUT.DAT"});

    // A new target in a subdirectory: the temporary file is made beside it.
    box.make_dir("SUB");
    ASSERT_EQ(file.open("SUB\\NEW.DAT"), dos::ERROR_NONE);
    // rfind with position 0 matches only at the start, so this is a prefix test. A temporary file
    // in the target's own directory lets the commit be a plain rename.
    EXPECT_EQ(std::string(file.temporary_path()).rfind("SUB\\", 0), 0u) << file.temporary_path();
    put(file, "x");
    ASSERT_EQ(file.commit(), dos::ERROR_NONE);
    EXPECT_EQ(box.list_dir("SUB"), Names{"NEW.DAT"});
}

TEST_F(OutputFileTest, WhatIsNotCommittedIsRemoved) {
    box.write_file("KEEP.DAT", "old");
    {
        // The inner scope ends without a commit, so the destructor has to remove the temporary
        // file.
        common::OutputFile dropped;
        ASSERT_EQ(dropped.open("KEEP.DAT"), dos::ERROR_NONE);
        put(dropped, "partial");
    }
    EXPECT_EQ(box.list_dir(), Names{"KEEP.DAT"});

    // The clean-up of a failing run: every open file goes, the committed one stays.
    common::OutputFile a, b, done;
    common::OutputFileOptions read_only;
    // The attribute is there to show that the clean-up also removes a file that was asked for as
    // read-only.
    read_only.attributes = dos::ATTR_READ_ONLY;
    ASSERT_EQ(a.open("A.DAT"), dos::ERROR_NONE);
    ASSERT_EQ(b.open("B.DAT", read_only), dos::ERROR_NONE);
    ASSERT_EQ(done.open("DONE.DAT"), dos::ERROR_NONE);
    put(a, "a");
    put(b, "b");
    ASSERT_EQ(done.commit(), dos::ERROR_NONE);
    common::discard_all_output_files();
    // The second call finds nothing left to discard and must change nothing, so clean-up may run
    // more than once.
    common::discard_all_output_files();
    EXPECT_FALSE(a.is_open());
    EXPECT_EQ(box.list_dir(), (Names{"DONE.DAT", "KEEP.DAT"}));
}

TEST_F(OutputFileTest, NeverWritesThroughWhatIsThere) {
    // The fixed temporary name is used while it is free.
    common::OutputFileOptions fixed;
    // The fixed name is a wish, not a guarantee: open() falls back to another name when this one
    // is taken.
    fixed.temporary_name = "_WORK_.$$$";
    common::OutputFile file;
    ASSERT_EQ(file.open("ARC.DAT", fixed), dos::ERROR_NONE);
    EXPECT_STREQ(file.temporary_path(), "_WORK_.$$$");
    // Discarding frees the fixed name again, so the next step can put a foreign file there.
    file.discard();

    // A file of that name is left alone; another name is taken.
    box.write_file("_WORK_.$$$", "another run's work");
    box.write_file("ELSEWHERE", "precious");
    ASSERT_EQ(file.open("ARC.DAT", fixed), dos::ERROR_NONE);
    EXPECT_STRNE(file.temporary_path(), "_WORK_.$$$");
    put(file, "archive");
    ASSERT_EQ(file.commit(), dos::ERROR_NONE);
    EXPECT_EQ(box.read_file("_WORK_.$$$"), "another run's work");
    EXPECT_EQ(box.read_file("ELSEWHERE"), "precious");
    EXPECT_EQ(box.read_file("ARC.DAT"), "archive");

    // Nor is a link of that name followed.
    fixed.temporary_name = "LINK.TMP";
    // Opening this name with an ordinary create would follow the link and empty ELSEWHERE. Its
    // contents are checked after the commit for that reason.
    std::filesystem::create_symlink(box.path("ELSEWHERE"), box.path("LINK.TMP"));
    ASSERT_EQ(file.open("ARC.DAT", fixed), dos::ERROR_NONE);
    put(file, "again");
    ASSERT_EQ(file.commit(), dos::ERROR_NONE);
    EXPECT_EQ(box.read_file("ELSEWHERE"), "precious");
}

TEST_F(OutputFileTest, ReadOnlyAndDirectoryTargetsAreRefusedLikeACreate) {
    box.write_file("RO.DAT", "old");
    box.set_dos_attributes("RO.DAT", dos::ATTR_READ_ONLY);
    box.make_dir("DIR.DAT");
    common::OutputFile file;
    // The refusal comes from open(), before a byte is written, so a caller learns of it without
    // having done the work.
    EXPECT_EQ(file.open("RO.DAT"), dos::ERROR_ACCESS_DENIED);
    EXPECT_EQ(file.open("DIR.DAT"), dos::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(file.is_open());

    common::OutputFileOptions any;
    // With the refusal off the read-only target is replaced, not written to: the rename puts a new
    // file under its name.
    any.refuse_read_only_target = false;
    ASSERT_EQ(file.open("RO.DAT", any), dos::ERROR_NONE);
    put(file, "new");
    ASSERT_EQ(file.commit(), dos::ERROR_NONE);
    EXPECT_EQ(box.read_file("RO.DAT"), "new");
}

TEST_F(OutputFileTest, FailedRenameLeavesTheChoiceToTheCaller) {
    box.make_dir("DIR.DAT");
    box.write_file("DIR.DAT/INSIDE", "x");
    common::OutputFileOptions any;
    // Turning the refusal off also lets a directory through open(), which moves the failure to
    // commit(), where a file cannot be renamed over a directory.
    any.refuse_read_only_target = false;
    any.temporary_name = "T.TMP";
    common::OutputFile file;
    ASSERT_EQ(file.open("DIR.DAT", any), dos::ERROR_NONE);
    put(file, "complete");
    EXPECT_NE(file.commit(), dos::ERROR_NONE);
    // After a failed commit the object stays open and the finished data is still in T.TMP, so the
    // caller can either keep or discard it.
    EXPECT_TRUE(file.is_open());
    // keep() leaves the temporary file under its own name and takes it out of reach of
    // discard_all_output_files().
    file.keep();
    common::discard_all_output_files();
    EXPECT_EQ(box.read_file("T.TMP"), "complete");

    common::OutputFile other;
    // The same failure without keep(): here the general clean-up does remove the file.
    any.temporary_name = "U.TMP";
    ASSERT_EQ(other.open("DIR.DAT", any), dos::ERROR_NONE);
    EXPECT_NE(other.commit(), dos::ERROR_NONE);
    common::discard_all_output_files();
    EXPECT_FALSE(box.exists("U.TMP"));
}

// A work file under a fixed name that doubles as a lock on its target: a left
// over file at the name is passed over untouched, a held one refuses a second
// opener, even between close() and commit().
TEST_F(OutputFileTest, AHeldWorkNameRefusesASecondOpener) {
    box.write_file("ARC.DAT", "old archive");
    box.write_file("W.$$$", "left over");
    common::OutputFileOptions work;
    work.temporary_name = "W.$$$";
    work.numbered_names = true;
    work.refuse_held_name = true;
    work.hold = true;
    work.refuse_read_only_target = false;
    common::OutputFile first, second;
    ASSERT_EQ(first.open("ARC.DAT", work), dos::ERROR_NONE);
    EXPECT_STREQ(first.temporary_path(), "W.$$0");
    put(first, "new archive");
    for (const bool closed : {false, true}) {
        if (closed) {
            ASSERT_EQ(first.close(), dos::ERROR_NONE);
        }
        EXPECT_EQ(second.open("ARC.DAT", work), dos::ERROR_SHARING_VIOLATION) << closed;
        EXPECT_STREQ(second.temporary_path(), "W.$$0") << closed;
        EXPECT_FALSE(second.is_open());
    }
    // Only onto a free name: the target that is there stays, and so does the file.
    EXPECT_NE(first.commit(false), dos::ERROR_NONE);
    EXPECT_EQ(box.read_file("ARC.DAT"), "old archive");
    EXPECT_EQ(second.open("ARC.DAT", work), dos::ERROR_SHARING_VIOLATION);
    ASSERT_EQ(first.commit(), dos::ERROR_NONE);
    EXPECT_EQ(box.read_file("ARC.DAT"), "new archive");
    EXPECT_EQ(box.list_dir(), (Names{"ARC.DAT", "W.$$$"}));

    // The next free numbered name, after those a unique one; nothing there is touched.
    for (char k = '0'; k <= '9'; ++k) box.write_file(std::string("W.$$") + k, "left over");
    ASSERT_EQ(second.open("ARC.DAT", work), dos::ERROR_NONE);
    EXPECT_EQ(std::string(second.temporary_path()).rfind("W.$$", 0), std::string::npos) << second.temporary_path();
    second.discard();
    EXPECT_EQ(box.list_dir().size(), 12u);
    for (const std::string& name : box.list_dir()) {
        if (name != "ARC.DAT") {
            EXPECT_EQ(box.read_file(name), "left over") << name;
        }
    }
}

// A final file stays through the clean-up of a failing run; a scratch file has no
// target and is removed like any other.
TEST_F(OutputFileTest, FinalFilesStayAndScratchFilesGo) {
    box.make_dir("TMP");
    common::OutputFileOptions scratch;
    scratch.directory = "TMP\\";
    scratch.temporary_name = "S.TMP";
    common::OutputFile work, list, unique;
    ASSERT_EQ(work.open("ARC.DAT"), dos::ERROR_NONE);
    ASSERT_EQ(list.open_scratch(scratch), dos::ERROR_NONE);
    EXPECT_STREQ(list.temporary_path(), "TMP\\S.TMP");
    ASSERT_EQ(unique.open_scratch(scratch), dos::ERROR_NONE);
    EXPECT_STRNE(unique.temporary_path(), "TMP\\S.TMP");
    put(list, "entries");
    EXPECT_EQ(list.commit(), dos::ERROR_INVALID_HANDLE);
    put(work, "complete");
    work.set_final(true);
    common::discard_all_output_files();
    EXPECT_FALSE(list.is_open());
    EXPECT_TRUE(box.list_dir("TMP").empty());
    EXPECT_TRUE(work.is_open());
    EXPECT_EQ(box.read_file(work.temporary_path()), "complete");
    work.discard();
    EXPECT_EQ(box.list_dir(), Names{"TMP"});

    // No unique name in a missing directory: the path says where.
    scratch.directory = "NONE\\";
    scratch.temporary_name = nullptr;
    EXPECT_NE(list.open_scratch(scratch), dos::ERROR_NONE);
    EXPECT_STREQ(list.temporary_path(), "NONE\\");
}

TEST_F(OutputFileTest, DiskFullIsReported) {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    ::signal(SIGXFSZ, SIG_IGN);
    common::OutputFile file;
    ASSERT_EQ(file.open("BIG.DAT"), dos::ERROR_NONE);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. With SIGXFSZ
    // ignored, passing the limit makes the write fail instead of ending the process.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string bytes(300, 'x');
    const dos::Error written = file.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The limit covers the whole process, so it is restored before the result is judged.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(written, dos::ERROR_DISK_FULL);
    file.discard();
    EXPECT_TRUE(box.list_dir().empty());
}

TEST_F(OutputFileTest, DeviceTargetsAreWrittenDirectly) {
    common::OutputFile file;
    // A device has no directory entry to replace, so no temporary file is left and the commit has
    // nothing to rename.
    ASSERT_EQ(file.open("NUL"), dos::ERROR_NONE);
    EXPECT_TRUE(file.is_device());
    put(file, "gone");
    ASSERT_EQ(file.commit(), dos::ERROR_NONE);
    EXPECT_TRUE(box.list_dir().empty());
}

}  // namespace
