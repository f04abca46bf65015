// The work file and the temporary files: a full disk while each is written,
// Ctrl-Break during an add, the directory variables, links planted at their
// names, and two runs on one archive meeting. In every failed run the
// old archive stays byte for byte as it was and nothing is left behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/files.h"
#include "tests/brenk/brenk_cli.h"
#include "tests/support/held_file.h"

namespace brenk_test {
namespace {

const std::string FIXED_NAMES = "TEMPNAMES FIXED\r";

// A box with an archive of one entry, to be left alone by failed runs.
void make_old_archive(harness::Sandbox& box) {
    put_file(box, "OLD.TXT", "old\n");
    ASSERT_EQ(run_brenk(box, {"a", "t", "OLD.TXT"}).exit_code, 0);
}

void make_many(harness::Sandbox& box, int count) {
    box.make_dir("d");
    for (int i = 0; i < count; ++i) put_file(box, "d/F" + std::to_string(i), "x\n");
}

TEST(TempFiles, FullDiskWhileWritingEachFile) {
    struct Case {
        std::string what;
        uint64_t limit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"work", 8000, "Disk full file: C:T.$$$"},
        {"crunch", 3000, "Disk full file: C:./$BRENK.CRN"},
        {"list", 1000, "Disk full file: C:./$BRENK.FIL"},
        {"comment", 40, "Disk full file: C:./$BRENK.CMT"},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        make_old_archive(box);
        box.write_file("BRENK.CFG", FIXED_NAMES);
        harness::RunOptions options;
        options.file_size_limit = c.limit;
        std::vector<std::string> args = {"a", "t"};
        if (c.what == "work") {
            put_file(box, "NOISE.BIN", noise_bytes(20000));
            args.push_back("NOISE.BIN");
        } else if (c.what == "crunch") {
            // Little memory: the LZW output soon outgrows the temporary buffer.
            options.env["DOS_MEMORY_KB"] = "48";
            put_file(box, "NOISE.BIN", noise_bytes(50000));
            args.push_back("NOISE.BIN");
        } else if (c.what == "list") {
            make_many(box, 70);
            args.push_back("d/*");
        } else {
            make_many(box, 2);
            args = {"ac", "t", "d/*"};
            options.input = "one\rtwo\r";
        }
        const std::string before = box.read_file("T.ARC");
        const std::vector<std::string> files = box.list_dir();
        const harness::RunResult r = run_brenk(box, args, options);
        EXPECT_EQ(r.exit_code, 1) << c.what;
        const std::string tail = fatal_text(c.message);
        ASSERT_GE(r.output.size(), tail.size()) << c.what;
        EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << c.what << ": " << r.output;
        EXPECT_EQ(box.read_file("T.ARC"), before) << c.what;
        EXPECT_EQ(box.list_dir(), files) << c.what;
    }
}

TEST(TempFiles, TooLittleMemoryForTheBuffers) {
    // 40 KB leave the dictionary table but not the smallest buffers; 30 KB not
    // even the table.
    for (const char* kilobytes : {"40", "30"}) {
        harness::Sandbox box;
        make_old_archive(box);
        put_file(box, "NEW.TXT", "new\n");
        const std::string before = box.read_file("T.ARC");
        harness::RunOptions options;
        options.env["DOS_MEMORY_KB"] = kilobytes;
        const harness::RunResult r = run_brenk(box, {"a", "t", "NEW.TXT"}, options);
        EXPECT_EQ(r.exit_code, 1) << kilobytes;
        EXPECT_EQ(r.output, BANNER + mode_line("Updating", "T.ARC") + fatal_text("Insufficient Memory")) << kilobytes;
        EXPECT_EQ(box.read_file("T.ARC"), before);
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"NEW.TXT", "OLD.TXT", "T.ARC"}));
    }
}

TEST(TempFiles, CtrlBreakLeavesTheOldArchive) {
    struct Case {
        std::string when;
        std::vector<std::string> args;
        std::string interrupt_after;  // SIGINT once this is shown; "" for Ctrl-C typed at the prompt
    };
    const std::vector<Case> cases = {
        {"during a long add", {"u", "t", "d/*.*"}, "Adding:   BIG.TXT"},
        // Ctrl-C typed at the comment prompt is a Ctrl-Break too.
        {"at a comment prompt", {"uc", "t", "d/*.*"}, ""},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        make_old_archive(box);
        make_many(box, 70);  // the list temporary file exists
        put_file(box, "d/BIG.TXT", text_bytes(16 << 20));
        const std::string before = box.read_file("T.ARC");
        const std::vector<std::string> files = box.list_dir();
        harness::RunOptions options;
        options.env["DOS_MEMORY_KB"] = "48";  // and the compression temporary file
        if (!c.interrupt_after.empty()) options.interrupt_after = c.interrupt_after;
        if (c.interrupt_after.empty()) options.input = "\x03";
        const harness::RunResult r = run_brenk(box, c.args, options);
        EXPECT_EQ(r.exit_code, 1) << c.when << ": " << r.output;
        if (!c.interrupt_after.empty()) {
            EXPECT_EQ(r.output.find("done."), std::string::npos) << "the break came too late";
        }
        EXPECT_EQ(box.read_file("T.ARC"), before) << c.when;
        EXPECT_EQ(box.list_dir(), files) << c.when;
    }
}

TEST(TempFiles, DirectoryVariables) {
    struct Case {
        std::map<std::string, std::string> env;
        bool fixed;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{"BRENKTMP", "b1"}, {"VOMARTMP", "v1"}, {"ARCTEMP", "a1"}, {"TMP", "t1"}}, true,
         "Can't create: C:b1/$BRENK.FIL"},
        {{{"VOMARTMP", "v1"}, {"ARCTEMP", "a1"}, {"TMP", "t1"}}, true, "Can't create: C:v1/$BRENK.FIL"},
        {{{"ARCTEMP", "a1/"}, {"TMP", "t1"}}, true, "Can't create: C:a1/$BRENK.FIL"},
        {{{"TMP", "no\\such"}}, true, "Can't create: C:no/such/$BRENK.FIL"},
        {{{"TMP", "no\\such"}}, false, "Can't create: C:no/such/"},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        make_many(box, 70);
        if (c.fixed) box.write_file("BRENK.CFG", FIXED_NAMES);
        harness::RunOptions options;
        options.env = c.env;
        const harness::RunResult r = run_brenk(box, {"a", "t", "d/*"}, options);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.output, BANNER + fatal_text(c.message));
        EXPECT_FALSE(box.exists("T.ARC"));
    }
    // A directory written with backslashes and no separator at its end.
    for (const bool fixed : {false, true}) {
        harness::Sandbox box;
        make_many(box, 70);
        box.make_dir("tdir");
        box.make_dir("tdir/sub");
        if (fixed) box.write_file("BRENK.CFG", FIXED_NAMES);
        harness::RunOptions options;
        options.env["TMP"] = "tdir\\sub";
        const harness::RunResult r = run_brenk(box, {"a", "t", "d/*"}, options);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(entry_names(box.read_file("T.ARC")).size(), 70u);
        EXPECT_TRUE(box.list_dir("tdir/sub").empty());
    }
}

TEST(TempFiles, WhatLiesAtATemporaryNameIsNeverWrittenThrough) {
    const char* const names[] = {"T.$$$", "$BRENK.CMT", "$BRENK.CRN", "$BRENK.FIL"};
    // A link to a file, a dangling link, and the files a killed run leaves.
    for (const std::string planted : {"link", "dangling", "stale"}) {
        harness::Sandbox box;
        box.write_file("BRENK.CFG", FIXED_NAMES);
        box.write_file("victim", "precious");
        make_many(box, 70);
        put_file(box, "d/NOISE.BIN", noise_bytes(50000));
        for (const char* name : names) {
            if (planted == "stale") {
                box.write_file(name, "left over");
            } else {
                std::filesystem::create_symlink(planted == "link" ? "victim" : "gone", box.path(name));
            }
        }
        harness::RunOptions options;
        options.env["DOS_MEMORY_KB"] = "48";
        options.input = std::string(71, '\r');
        const harness::RunResult r = run_brenk(box, {"ac", "t", "d/*.*"}, options);
        EXPECT_EQ(r.exit_code, 0) << planted << ": " << r.output;
        EXPECT_EQ(entry_names(box.read_file("T.ARC")).size(), 71u) << planted;
        EXPECT_EQ(box.read_file("victim"), "precious") << planted;
        EXPECT_FALSE(std::filesystem::exists(box.path("gone"))) << planted;
        for (const char* name : names) {
            if (planted == "stale") {
                EXPECT_EQ(box.read_file(name), "left over") << name;
            } else {
                EXPECT_TRUE(std::filesystem::is_symlink(box.path(name))) << planted << " " << name;
            }
        }
        // Nothing else is left behind.
        EXPECT_EQ(box.list_dir().size(), 4u + 4u) << planted;
    }
}

// The test holds what a first run holds while it changes the archive (its
// work file and the old archive) and starts a second run. With a killed run's
// work file at the work name, the first run's work file is the next name; the
// second run passes over the left-over file without touching it and is
// refused at the held one. Once the first run is done, the second goes through.
TEST(TempFiles, TwoRunsOnOneArchiveLoseNothing) {
    for (const bool stale : {false, true}) {
        harness::Sandbox box;
        make_old_archive(box);
        const std::string old = box.read_file("T.ARC");
        box.make_dir("two");
        put_file(box, "two/TWO.TXT", text_bytes(1 << 16, 2));
        if (stale) box.write_file("T.$$$", "left over");
        const std::string first_work = stale ? "T.$$0" : "T.$$$";
        {
            test_support::HeldFile work(box.path(first_work).string(), dos::SHARE_COMPAT,
                                        test_support::HeldFile::How::create_new);
            test_support::HeldFile archive(box.path("T.ARC").string(), dos::ACCESS_READ | dos::SHARE_DENY_ALL);
            const harness::RunResult r = run_brenk(box, {"a", "t", "two/TWO.TXT"});
            EXPECT_EQ(r.exit_code, 1) << stale;
            EXPECT_EQ(r.output,
                      BANNER + fatal_text("T.ARC is being changed by another run (work file " + first_work + ")."))
                << stale;
        }
        EXPECT_EQ(box.read_file("T.ARC"), old) << stale;
        std::vector<std::string> files = {"OLD.TXT", first_work, "T.ARC", "two"};
        if (stale) files.insert(files.begin() + 1, "T.$$$");
        EXPECT_EQ(box.list_dir(), files) << stale;

        std::filesystem::remove(box.path(first_work));
        const harness::RunResult r = run_brenk(box, {"a", "t", "two/TWO.TXT"});
        EXPECT_EQ(r.exit_code, 0) << stale << r.output;
        EXPECT_EQ(entry_names(box.read_file("T.ARC")), (std::vector<std::string>{"OLD.TXT", "TWO.TXT"})) << stale;
        if (stale) {
            EXPECT_EQ(box.read_file("T.$$$"), "left over");
        }
    }
}

}  // namespace
}  // namespace brenk_test
