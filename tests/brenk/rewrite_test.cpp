// The rewrite of an archive: the merge order, replacement across letter case,
// update ties, runs that change nothing, the archive's time and attributes,
// the read-only refusal, and the replacement itself (one rename, a work
// directory, an archive in use, two runs meeting).
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "dos/files.h"
#include "tests/brenk/arc_fixture.h"
#include "tests/support/held_file.h"

namespace brenk_test {
namespace {

// "Adding: NAME", "Updating: NAME" and "Deleting: NAME" of each file line.
std::vector<std::string> actions(const std::string& output) {
    std::vector<std::string> found;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        for (const char* word : {"Adding:", "Updating:", "Deleting:"}) {
            if (line.rfind(word, 0) != 0) continue;
            std::istringstream fields(line);
            std::string verb, name;
            fields >> verb >> name;
            found.push_back(verb + " " + name);
        }
    }
    return found;
}

std::string noise(size_t count, uint32_t seed) {
    std::string out(count, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : out) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return out;
}

const ParsedEntry* find_entry(const Parsed& p, const std::string& name) {
    for (const ParsedEntry& e : p.entries)
        if (e.name == name) return &e;
    return nullptr;
}

TEST(Rewrite, MergesInNameOrderAndReplacesAcrossLetterCase) {
    Entry lower = stored("delta.txt", "old delta");
    const std::string old = arc_archive({stored("BETA.TXT", "beta"), lower, stored("ZED", "zed")});
    harness::Sandbox box;
    box.write_file("TEST.ARC", old);
    put_file(box, "ALPHA.TXT", "alpha");
    put_file(box, "DELTA.TXT", "new delta");
    put_file(box, "GAMMA.TXT", "gamma");
    const harness::RunResult r = run_brenk(box, {"a", "test", "*.TXT"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(actions(r.output),
              (std::vector<std::string>{"Adding: ALPHA.TXT", "Updating: DELTA.TXT", "Adding: GAMMA.TXT"}));
    const Parsed p = parse_arc(box.read_file("TEST.ARC"));
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(names_of(p), (std::vector<std::string>{"ALPHA.TXT", "BETA.TXT", "DELTA.TXT", "GAMMA.TXT", "ZED"}));
    // Kept entries are copied byte for byte; the replaced one carries the new data.
    const std::string copied = box.read_file("TEST.ARC");
    EXPECT_NE(copied.find(arc_entry(stored("BETA.TXT", "beta"))), std::string::npos);
    EXPECT_NE(copied.find(arc_entry(stored("ZED", "zed"))), std::string::npos);
    EXPECT_EQ(find_entry(p, "DELTA.TXT")->crc, crc16_of("new delta"));
}

TEST(Rewrite, UpdateOnlyReplacesStrictlyNewerFiles) {
    const uint16_t earlier = TEST_TIME - 1, later = TEST_TIME + 1;
    struct Case {
        const char* command;
        std::vector<std::string> actions;
    };
    const std::vector<Case> cases = {
        {"a", {"Updating: NEWER.TXT", "Updating: OLDER.TXT", "Updating: SAME.TXT", "Adding: UNKNOWN.TXT"}},
        {"u", {"Updating: NEWER.TXT", "Adding: UNKNOWN.TXT"}},
        {"f", {"Updating: NEWER.TXT"}},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.write_file("TEST.ARC", arc_archive({stored("NEWER.TXT", "n0"), stored("OLDER.TXT", "o0"),
                                                stored("SAME.TXT", "s0")}));
        put_file(box, "NEWER.TXT", "n1", TEST_DATE, later);
        put_file(box, "OLDER.TXT", "o1", TEST_DATE, earlier);
        put_file(box, "SAME.TXT", "s1");
        put_file(box, "UNKNOWN.TXT", "u1");
        const harness::RunResult r = run_brenk(box, {c.command, "test", "*.txt"});
        ASSERT_EQ(r.exit_code, 0) << c.command << r.output;
        EXPECT_EQ(actions(r.output), c.actions) << c.command;
        const Parsed p = parse_arc(box.read_file("TEST.ARC"));
        ASSERT_EQ(p.error, "") << c.command;
        // A tie keeps the entry in update and freshen mode.
        EXPECT_EQ(find_entry(p, "SAME.TXT")->data, c.command[0] == 'a' ? "s1" : "s0") << c.command;
        EXPECT_EQ(find_entry(p, "UNKNOWN.TXT") != nullptr, c.command[0] != 'f') << c.command;
    }
}

TEST(Rewrite, ARunThatChangesNothingLeavesTheArchiveAlone) {
    const std::string old = arc_archive({stored("A.TXT", "a0"), stored("B.TXT", "b0")});
    struct Case {
        std::vector<std::string> args;
        std::string input;
    };
    const std::vector<Case> cases = {
        {{"f", "test", "*.txt"}, ""},       // nothing newer
        {{"u", "test", "A.TXT"}, ""},       // a tie
        {{"x", "test"}, "\n"},              // an empty archive comment on an archive without one
        {{"fx", "test", "*.txt"}, "\n"},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.write_file("TEST.ARC", old);
        box.set_mtime("TEST.ARC", 2001, 2, 3, 4, 5, 6);
        const int64_t before = mtime_of(box, "TEST.ARC");
        put_file(box, "A.TXT", "a1");
        put_file(box, "B.TXT", "b1");
        harness::RunOptions options;
        options.input = c.input;
        const harness::RunResult r = run_brenk(box, c.args, options);
        EXPECT_EQ(r.exit_code, 0) << c.args[0] << r.output;
        EXPECT_EQ(box.read_file("TEST.ARC"), old) << c.args[0];
        EXPECT_EQ(mtime_of(box, "TEST.ARC"), before) << c.args[0];
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"A.TXT", "B.TXT", "TEST.ARC"})) << c.args[0];
    }
}

TEST(Rewrite, ArchiveTimeLatestTakesTheNewestEntryCopiedOrAdded) {
    const uint16_t newest_date = (21 << 9) | (6 << 5) | 1;  // 2001-06-01
    Entry copied = stored("OLD.TXT", "kept");
    copied.date = newest_date;
    copied.time = (8 << 11) | (30 << 5);
    const std::string old = arc_archive({copied});
    struct Case {
        std::vector<std::string> args;
        uint16_t date, time;
    };
    const std::vector<Case> cases = {
        // Nothing added: the archive is still rewritten, to carry the stamp.
        {{"-ot", "f", "test", "*.txt"}, copied.date, copied.time},
        {{"-ot", "a", "test", "NEW.TXT"}, copied.date, copied.time},
        {{"-ot", "a", "test", "LATER.TXT"}, (22 << 9) | (1 << 5) | 2, 0},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.write_file("TEST.ARC", old);
        put_file(box, "NEW.TXT", "new");
        put_file(box, "LATER.TXT", "later", (22 << 9) | (1 << 5) | 2, 0);
        const harness::RunResult r = run_brenk(box, c.args);
        ASSERT_EQ(r.exit_code, 0) << c.args[2] << r.output;
        uint16_t date = 0, time = 0;
        box.get_dos_time("TEST.ARC", date, time);
        EXPECT_EQ(date, c.date) << c.args[2];
        EXPECT_EQ(time, c.time) << c.args[2];
    }
}

TEST(Rewrite, ArchiveAttributes) {
    harness::Sandbox box;
    if (!box.has_xattrs()) GTEST_SKIP() << "no extended attributes here";
    box.write_file("TEST.ARC", arc_archive({stored("A.TXT", "a")}));
    box.set_dos_attributes("TEST.ARC", dos::ATTR_HIDDEN);
    put_file(box, "B.TXT", "b");
    harness::RunResult r = run_brenk(box, {"a", "test", "B.TXT"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(box.dos_attributes("TEST.ARC"), dos::ATTR_HIDDEN | dos::ATTR_ARCHIVE);
    // Read-only and system archives are listed but never changed.
    for (uint8_t attributes : {dos::ATTR_READ_ONLY, dos::ATTR_SYSTEM}) {
        box.set_dos_attributes("TEST.ARC", attributes);
        const std::string before = box.read_file("TEST.ARC");
        r = run_brenk(box, {"d", "test", "A.TXT"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(after_banner(r.output), crlf("\nBRENK: TEST.ARC is read-only!\n"));
        EXPECT_EQ(box.read_file("TEST.ARC"), before);
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"B.TXT", "TEST.ARC"}));
        EXPECT_EQ(run_brenk(box, {"v", "test"}).exit_code, 0);
    }
}

TEST(Rewrite, ReadOnlyArchiveWithoutExtendedAttributes) {
    harness::Sandbox box;
    const std::string old = arc_archive({stored("A.TXT", "a")});
    box.write_file("TEST.ARC", old);
    put_file(box, "B.TXT", "b");
    ::chmod(box.path("TEST.ARC").c_str(), 0444);
    const harness::RunResult r = run_brenk(box, {"a", "test", "B.TXT"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(after_banner(r.output), crlf("\nBRENK: TEST.ARC is read-only!\n"));
    EXPECT_EQ(box.read_file("TEST.ARC"), old);
}

// The new archive takes the old one's name by a rename: the old file itself is
// never written, so another name for it (a hard link) still holds the old bytes.
TEST(Rewrite, TheOldArchiveIsReplacedNotOverwritten) {
    struct Case {
        std::vector<std::string> prefix;
        std::string config;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"-bWORK"}, ""},
        {{"-b"}, "ARCCOPY=work\r"},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        box.make_dir("WORK");
        const std::string old = arc_archive({stored("A.TXT", "a")});
        box.write_file("TEST.ARC", old);
        ASSERT_EQ(::link(box.path("TEST.ARC").c_str(), box.path("LINK.ARC").c_str()), 0);
        if (!c.config.empty()) box.write_file("BRENK.CFG", c.config);
        put_file(box, "B.TXT", "b");
        std::vector<std::string> args = c.prefix;
        args.insert(args.end(), {"a", "test", "B.TXT"});
        const harness::RunResult r = run_brenk(box, args);
        const std::string what = c.prefix.empty() ? "in place" : c.prefix[0];
        ASSERT_EQ(r.exit_code, 0) << what << r.output;
        EXPECT_EQ(box.read_file("LINK.ARC"), old) << what;
        EXPECT_EQ(names_of(parse_arc(box.read_file("TEST.ARC"))), (std::vector<std::string>{"A.TXT", "B.TXT"}))
            << what;
        EXPECT_EQ(box.list_dir("WORK"), std::vector<std::string>{}) << what;
        std::vector<std::string> left = {"B.TXT", "LINK.ARC", "TEST.ARC", "WORK"};
        if (!c.config.empty()) left.push_back("BRENK.CFG");
        std::sort(left.begin(), left.end());
        EXPECT_EQ(box.list_dir(), left) << what;
    }
}

// When the new archive cannot take the archive's name (here a dangling link
// holds it), the complete work file stays and the message names it; the link
// is not followed, and no temporary file is left beside them.
TEST(Rewrite, AFailedReplacementKeepsOnlyTheWorkFile) {
    harness::Sandbox box;
    box.make_dir("d");
    for (int i = 0; i < 70; ++i) put_file(box, "d/F" + std::to_string(i), "f");  // the list temporary file
    std::filesystem::create_symlink("gone", box.path("TEST.ARC"));
    const harness::RunResult r = run_brenk(box, {"ac", "test", "d/*"}, [] {
        harness::RunOptions options;
        options.input = std::string(70, '\r');  // the comment temporary file
        return options;
    }());
    EXPECT_EQ(r.exit_code, 1);
    const std::string tail = "\r\nBRENK: Can't create: C:TEST.ARC - the new archive is kept as TEST.$$$\r\n";
    ASSERT_GE(r.output.size(), tail.size());
    EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;
    EXPECT_TRUE(std::filesystem::is_symlink(box.path("TEST.ARC")));
    EXPECT_FALSE(std::filesystem::exists(box.path("gone")));
    EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"TEST.$$$", "TEST.ARC", "d"}));
    const Parsed p = parse_arc(box.read_file("TEST.$$$"));
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.entries.size(), 70u);
}

// A disk that fills up while the new archive is written ends the run before
// the old one is touched, also when the new archive is built in a work directory.
TEST(Rewrite, AFullDiskLeavesTheOldArchive) {
    const std::string old = arc_archive({stored("BIG.BIN", noise(200000, 3)), stored("SMALL.TXT", "s")});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"d", "test", "SMALL.TXT"}, std::vector<std::string>{"-bWORK", "d", "test", "SMALL.TXT"}}) {
        harness::Sandbox box;
        box.make_dir("WORK");
        box.write_file("TEST.ARC", old);
        harness::RunOptions options;
        options.file_size_limit = 100000;
        const harness::RunResult r = run_brenk(box, args, options);
        EXPECT_EQ(r.exit_code, 1) << args[0];
        EXPECT_NE(r.output.find("\r\nBRENK: Disk full file: C:"), std::string::npos) << args[0] << r.output;
        EXPECT_EQ(box.read_file("TEST.ARC"), old) << args[0];
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"TEST.ARC", "WORK"})) << args[0];
        EXPECT_EQ(box.list_dir("WORK"), std::vector<std::string>{}) << args[0];
    }
}

// A small file system of its own (tmpfs) on a directory of the sandbox while
// it lives. Mounting needs the right to (root): without it the test that uses
// one is skipped, in CI it fails.
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& dir, const std::string& size) : dir_(dir) {
        mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

// The copy from a work directory needs room where the archive is, which need
// not be the file system of the drive's root: a run that finds too little there
// stops before the old archive is touched and keeps no work file.
TEST(Rewrite, AWorkDirectoryCopyChecksTheArchivesOwnFileSystem) {
    harness::Sandbox box;
    box.make_dir("s");
    box.make_dir("wd");
    const SmallFileSystem small(box.path("s"), "600k");
    if (!small.mounted()) {
        if (harness::in_ci()) FAIL() << "cannot mount a tmpfs in CI";
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    box.write_file("R1.BIN", noise(400000, 1));
    box.write_file("R2.BIN", noise(300000, 2));
    ASSERT_EQ(run_brenk(box, {"a", "s/w", "R1.BIN"}).exit_code, 0);
    const std::string old = box.read_file("s/W.ARC");
    const harness::RunResult r = run_brenk(box, {"-bwd", "a", "s/w", "R2.BIN"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    const std::string tail = "\r\nBRENK: Insufficient disk space for updated archive C:S/W.ARC\r\n";
    ASSERT_GE(r.output.size(), tail.size());
    EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;
    EXPECT_EQ(box.read_file("s/W.ARC"), old);
    EXPECT_EQ(box.list_dir("s"), std::vector<std::string>{"W.ARC"});
    EXPECT_EQ(box.list_dir("wd"), std::vector<std::string>{});
}

// While a run has the archive, another opener cannot have it, and a run that
// finds the archive held elsewhere stops before it writes anything.
TEST(Rewrite, AnArchiveInUseIsRefused) {
    harness::Sandbox box;
    const std::string old = arc_archive({stored("A.TXT", "a")});
    box.write_file("TEST.ARC", old);
    put_file(box, "B.TXT", "b");
    const std::string path = box.path("TEST.ARC").string();
    const dos::Result<dos::Handle> held = dos::open_file(path.c_str(), dos::ACCESS_READ | dos::SHARE_DENY_WRITE);
    ASSERT_TRUE(held.ok());
    for (const char* command : {"a", "d"}) {
        const harness::RunResult r = run_brenk(box, {command, "test", "B.TXT"});
        EXPECT_EQ(r.exit_code, 1) << command;
        EXPECT_EQ(after_banner(r.output), crlf("\nBRENK: Can't open: TEST.ARC - in use by another program.\n"))
            << command;
        EXPECT_EQ(box.read_file("TEST.ARC"), old);
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"B.TXT", "TEST.ARC"}));
    }
    dos::close_file(held.value);
}

// Two runs adding to one archive meet. The test takes the place of the first
// at the point where it changes the archive: it holds what such a run holds
// (its work file, created new, beside the archive or in a work directory, and
// the old archive, open deny-all) and starts the second. Whether the second
// builds beside the archive or in the work directory, and so whichever hold it
// meets first, it is refused with a message, leaves the first run's files
// alone and nothing of its own behind. Once the first run has put its archive
// in place, the second goes through and both runs' files are in the archive.
TEST(Rewrite, ConcurrentRunsLoseNothing) {
    struct Case {
        std::string first_work;           // the first run's work file
        std::vector<std::string> second;  // the second run's arguments
        std::string refusal;
    };
    const std::string in_use = "Can't open: TEST.ARC - in use by another program.";
    const std::vector<Case> cases = {
        {"TEST.$$$", {"a", "test", "SECOND.TXT"}, "TEST.ARC is being changed by another run (work file TEST.$$$)."},
        {"TEST.$$$", {"-bWORK", "a", "test", "SECOND.TXT"}, in_use},
        {"WORK/TEST.$$$", {"a", "test", "SECOND.TXT"}, in_use},
        {"WORK/TEST.$$$",
         {"-bWORK", "a", "test", "SECOND.TXT"},
         "TEST.ARC is being changed by another run (work file WORK/TEST.$$$)."},
    };
    for (const Case& c : cases) {
        const std::string what = c.first_work + " / " + c.second[0];
        harness::Sandbox box;
        box.make_dir("WORK");
        const std::string old = arc_archive({stored("BASE.TXT", "base")});
        box.write_file("TEST.ARC", old);
        box.write_file("SECOND.TXT", noise(150000, 2));
        {
            test_support::HeldFile work(box.path(c.first_work).string(), dos::SHARE_COMPAT,
                                        test_support::HeldFile::How::create_new);
            test_support::HeldFile archive(box.path("TEST.ARC").string(), dos::ACCESS_READ | dos::SHARE_DENY_ALL);
            const harness::RunResult r = run_brenk(box, c.second);
            EXPECT_EQ(r.exit_code, 1) << what;
            EXPECT_EQ(after_banner(r.output), crlf("\n") + "BRENK: " + c.refusal + "\r\n") << what;
        }
        EXPECT_EQ(box.read_file("TEST.ARC"), old) << what;
        EXPECT_EQ(box.read_file(c.first_work), "") << what;
        const bool beside = c.first_work == "TEST.$$$";
        EXPECT_EQ(box.list_dir(), beside ? (std::vector<std::string>{"SECOND.TXT", "TEST.$$$", "TEST.ARC", "WORK"})
                                         : (std::vector<std::string>{"SECOND.TXT", "TEST.ARC", "WORK"}))
            << what;
        EXPECT_EQ(box.list_dir("WORK"), beside ? std::vector<std::string>{} : std::vector<std::string>{"TEST.$$$"})
            << what;

        // The first run's archive takes the old one's place.
        std::filesystem::remove(box.path(c.first_work));
        box.write_file("TEST.ARC", arc_archive({stored("BASE.TXT", "base"), stored("FIRST.TXT", "first")}));
        const harness::RunResult r = run_brenk(box, c.second);
        EXPECT_EQ(r.exit_code, 0) << what << r.output;
        EXPECT_EQ(names_of(parse_arc(box.read_file("TEST.ARC"))),
                  (std::vector<std::string>{"BASE.TXT", "FIRST.TXT", "SECOND.TXT"}))
            << what;
        EXPECT_EQ(box.list_dir(), (std::vector<std::string>{"SECOND.TXT", "TEST.ARC", "WORK"})) << what;
        EXPECT_EQ(box.list_dir("WORK"), std::vector<std::string>{}) << what;
    }
}

}  // namespace
}  // namespace brenk_test
