// Damaged archives, planted links and leftovers, and runs that overlap: a run in
// which anything failed never ends with exit code 0, nothing is written through a
// link, and two runs on one archive lose nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <thread>

#include "dos/files.h"
#include "tests/morva/morva_cli.h"
#include "tests/support/held_run.h"

namespace morva_test {
namespace {

constexpr int ENTRIES_FAILED = 40;  // the command ran to its end, but entries failed
// Expected exit code when another run holds the temporary archive open; unlike `ENTRIES_FAILED`,
// the command then does no work.
constexpr int TEMPORARY_IN_USE = 31;

using Strings = std::vector<std::string>;

// Supplies the keys that answer a run's [Y/N] questions, in order; an empty string supplies none.
harness::RunOptions typed(const std::string& keys) {
    harness::RunOptions options;
    options.input = keys;
    return options;
}

// Root: a compressed text, a stored noise file and a subdirectory; SUB: a stored file.
std::string two_directory_archive(harness::Sandbox& box) {
    // Builds the archive with the program itself, in two runs, so the damage tests start from real
    // output. The checks are EXPECT and not ASSERT, because a gtest ASSERT can only stand in a
    // function that returns void.
    box.make_dir("SRC");
    put_file(box, "SRC/A.TXT", text_bytes(400));
    put_file(box, "SRC/B.BIN", noise_bytes(40));
    put_file(box, "SRC/C.TXT", "see");
    harness::RunOptions in_src;
    // Running inside SRC keeps that directory out of the stored names, while "..\TWO" puts the
    // archive in the sandbox root.
    in_src.cwd = "SRC";
    EXPECT_EQ(run_morva(box, {"a", "..\\TWO", "A.TXT", "B.BIN"}, in_src).exit_code, 0);
    EXPECT_EQ(run_morva(box, {"a", "..\\TWO", "C.TXT", "-dSUB"}, in_src).exit_code, 0);
    const std::string bytes = box.read_file("TWO.MRV");
    // Pins the layout that the cuts and flips work on: D is a directory's record, S a subdirectory
    // entry, F a file and E the end record.
    EXPECT_EQ(outline(bytes), (Strings{"D:", "S:SUB", "F:A.TXT", "F:B.BIN", "D:SUB", "F:C.TXT", "E"}));
    return bytes;
}

// Damages one good archive in many ways and compares three commands on each copy. The demands form
// a chain: if l fails, t must fail, and if t fails, e must fail. The reverse is not asked for, so
// t may refuse what l accepts.
TEST(DamagedArchives, TestAndExtractNeverPassWhatListRefuses) {
    harness::Sandbox box;
    const std::string good = two_directory_archive(box);
    struct Variant {
        std::string what;
        std::string bytes;
        // A cut archive must fail t in every case. A flipped byte need not, so for flips only the
        // chain between the commands is checked.
        bool truncated;
    };
    std::vector<Variant> variants = {{"intact", good, false}};
    // Tries every length from 0 to 64, then every ninth: 64, 73, 82. The full length is left out,
    // because that would be the intact archive again.
    for (size_t n = 0; n < good.size(); n += n < 64 ? 1 : 9) {
        variants.push_back({"cut to " + std::to_string(n), good.substr(0, n), true});
    }
    // Flips each byte up to offset 80, then every seventh: 80, 87, 94. This keeps the start
    // covered closely without three runs for every byte of the file.
    for (size_t at = 0; at < good.size(); at += at < 80 ? 1 : 7) {
        std::string flipped = good;
        // Inverting all eight bits changes the byte whatever its value was.
        flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
        variants.push_back({"byte " + std::to_string(at) + " flipped", flipped, false});
    }
    int index = 0;
    for (const Variant& v : variants) {
        box.write_file("BAD.MRV", v.bytes);
        const int listed = run_morva(box, {"l", "bad"}).exit_code;
        const int tested = run_morva(box, {"t", "bad"}).exit_code;
        // Each variant extracts into a directory of its own, so no file from an earlier variant
        // can raise an overwrite question.
        const std::string out = "OUT" + std::to_string(index++);
        box.make_dir(out);
        const int extracted = run_morva(box, {"e", "bad", "-d" + out}).exit_code;
        // The undamaged copy takes the same route and must pass all three commands; without it, a
        // set-up in which everything fails would satisfy the checks below.
        if (v.what == "intact") {
            EXPECT_EQ(listed + tested + extracted, 0);
            continue;
        }
        if (listed != 0) {
            EXPECT_NE(tested, 0) << v.what << ": l says " << listed;
        }
        if (v.truncated) {
            EXPECT_NE(tested, 0) << v.what;
        }
        if (tested != 0) {
            EXPECT_NE(extracted, 0) << v.what << ": t says " << tested;
        }
        EXPECT_GE(tested, 0) << v.what;  // never a crash or a hang
        EXPECT_GE(extracted, 0) << v.what;
    }
}

TEST(DamagedArchives, FailedEntriesGiveTheirOwnExitCode) {
    harness::Sandbox box;
    ArchiveBuilder mixed;
    // A.TXT is sound and the two raw entries both fail, which gives the "3 file(s), 2 error(s)!"
    // expected below.
    mixed.header().directory("").file("A.TXT", "alpha").raw_entry("BAD.BIN", 2, 3, 3, 0, "xyz")
        .raw_entry("C.TXT", 0, 3, 3, 0x12345678, "see").end();
    put_file(box, "MIXED.MRV", mixed.bytes);
    ArchiveBuilder unsafe;
    // The second name leads out of the target directory. Testing it is fine, so t reports two
    // files and no error, but e must count it as failed.
    unsafe.header().directory("").file("A.TXT", "alpha").file("..\\UP.TXT", "up").end();
    put_file(box, "UNSAFE.MRV", unsafe.bytes);
    ArchiveBuilder good;
    good.header().directory("").file("A.TXT", "alpha").end();
    put_file(box, "GOOD.MRV", good.bytes);
    box.make_dir("OUT");

    // The order of the cases matters, as they share OUT. Extracting "mixed" leaves OUT/A.TXT
    // there, so "unsafe" needs the key "y" to overwrite it and "good" can decline with "n". The
    // series "*" ends on an archive with an "ok" summary and must still return 40 because of an
    // earlier one.
    struct Case {
        Strings args;
        std::string keys;
        int exit_code;
        std::string summary;  // the last line the run prints
    } cases[] = {
        {{"t", "mixed"}, "", ENTRIES_FAILED, "3 file(s), 2 error(s)!\r\n"},
        {{"e", "mixed", "-dOUT"}, "", ENTRIES_FAILED, "3 file(s), 2 error(s)!\r\n"},
        {{"e", "mixed", "-s"}, "", ENTRIES_FAILED, "3 file(s), 2 error(s)!\r\n"},
        {{"t", "unsafe"}, "", 0, "2 file(s), ok.\r\n"},
        {{"e", "unsafe", "-dOUT"}, "y", ENTRIES_FAILED, "2 file(s), 1 error(s)!\r\n"},
        {{"t", "good"}, "", 0, "1 file(s), ok.\r\n"},
        {{"e", "good", "-dOUT"}, "n", 0, "1 file(s), ok.\r\n"},  // declined: skipped, not failed
        {{"t", "*"}, "", ENTRIES_FAILED, "2 file(s), ok.\r\n"},  // one failed archive in a series
    };
    for (const Case& c : cases) {
        const harness::RunResult r = run_morva(box, c.args, typed(c.keys));
        EXPECT_EQ(r.exit_code, c.exit_code) << ::testing::PrintToString(c.args) << r.output;
        // Guards an unsigned subtraction: with 10 bytes of output and a 16-byte summary the
        // difference would wrap to a huge offset and `substr` would throw. Starting at 0 gives an
        // ordinary mismatch that prints the output.
        const size_t tail = r.output.size() >= c.summary.size() ? r.output.size() - c.summary.size() : 0;
        EXPECT_EQ(r.output.substr(tail), c.summary) << ::testing::PrintToString(c.args);
    }
}

// Puts a planted name at the temporary archive's place.
using Plant = void (*)(harness::Sandbox& box);

// Each plant uses the temporary archive's name with no run holding it, so the program must get rid
// of the name and carry on. This is the counterpart of `ASecondRunRefusesAtOnce`, where the same
// name is held open and the run has to stop.
TEST(TemporaryArchive, PlantedNamesAreNeverFollowedNorTakenForAnArchive) {
    struct Case {
        const char* what;
        Plant plant;
    } cases[] = {
        {"link to a file", [](harness::Sandbox& box) {
             ASSERT_EQ(::symlink("VICTIM.TXT", box.path("_MORVA_.$$$").c_str()), 0);
         }},
        {"dangling link", [](harness::Sandbox& box) {
             // Creating a file through this link would make NOWHERE.TXT, which is why its absence
             // is checked after the run.
             ASSERT_EQ(::symlink("NOWHERE.TXT", box.path("_MORVA_.$$$").c_str()), 0);
         }},
        {"hard link to a file", [](harness::Sandbox& box) {
             // A hard link looks like any regular file, so a check for symbolic links would not
             // notice it; writing into it would change VICTIM.TXT.
             ASSERT_EQ(::link(box.path("VICTIM.TXT").c_str(), box.path("_MORVA_.$$$").c_str()), 0);
         }},
        {"complete archive left by a killed run", [](harness::Sandbox& box) {
             // A valid archive is the hardest leftover to tell from real work. If it were taken
             // over, GHOST.TXT would turn up in the outline of ARC.MRV.
             ArchiveBuilder left;
             left.header().directory("").file("GHOST.TXT", "boo").end();
             box.write_file("_MORVA_.$$$", left.bytes);
         }},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        put_file(box, "VICTIM.TXT", "victim");
        put_file(box, "A.TXT", "alpha");
        c.plant(box);
        // "*.*" finds the planted name too: it is never added.
        harness::RunResult r = run_morva(box, {"a", "arc", "*.*"});
        EXPECT_EQ(r.exit_code, 0) << c.what << r.output;
        // VICTIM.TXT is expected here because "*.*" matches it under its own name; the planted
        // name must not add a third file.
        EXPECT_EQ(outline(box.read_file("ARC.MRV")), (Strings{"D:", "F:A.TXT", "F:VICTIM.TXT", "E"})) << c.what;
        EXPECT_EQ(box.read_file("VICTIM.TXT"), "victim") << c.what;
        EXPECT_FALSE(box.exists("_MORVA_.$$$")) << c.what;
        EXPECT_FALSE(box.exists("NOWHERE.TXT")) << c.what;
        // A later run is not hindered by anything the first one met.
        put_file(box, "B.TXT", "beta");
        // Adds to the archive that the first run made, then tests it, so a leftover that only
        // disturbs the next run is caught too.
        r = run_morva(box, {"a", "arc", "B.TXT"});
        EXPECT_EQ(r.exit_code, 0) << c.what << r.output;
        EXPECT_EQ(run_morva(box, {"t", "arc"}).exit_code, 0) << c.what;
    }

    // A leftover is never listed or tested as an archive of a wildcard series.
    harness::Sandbox box;
    ArchiveBuilder left;
    left.header().directory("").file("GHOST.TXT", "boo").end();
    box.write_file("_MORVA_.$$$", left.bytes);
    // The pattern matches nothing but the leftover. The question is answered with "y", so the
    // result 21 comes from the search and not from a refusal at the prompt.
    const harness::RunResult r = run_morva(box, {"l", "*.$$$"}, typed("y"));
    EXPECT_EQ(r.exit_code, 21);
    EXPECT_EQ(r.output, BANNER + "Archive name='*.$$$' [Y/N]? Yes\r\nArchive not found!\r\n");
}

// Holds a file of the sandbox open through the layer, as another run would.
class Held {
public:
    // Sets the drive variable first, since the DOS path is resolved through it, then keeps the new
    // file open with writing denied to others until the object goes. It uses EXPECT because a
    // gtest ASSERT cannot stand in a constructor.
    Held(const harness::Sandbox& box, const char* dos_path) {
        ::setenv("DOS_DRIVE_C", box.root().c_str(), 1);
        const dos::Result<dos::Handle> made =
            dos::create_new_file(dos_path, 0, dos::ACCESS_READ_WRITE | dos::SHARE_DENY_WRITE);
        EXPECT_TRUE(made.ok()) << made.error;
        handle_ = made.value;
    }
    // Closes the file without deleting it, so the name outlives the object; the test below relies
    // on that.
    ~Held() {
        dos::close_file(handle_);
        ::unsetenv("DOS_DRIVE_C");
    }

private:
    dos::Handle handle_ = 0;
};

// Covers three commands that would change the archive. Each must stop with the message alone,
// leaving both ARC.MRV and the other run's file as they were.
TEST(ConcurrentRuns, ASecondRunRefusesAtOnce) {
    harness::Sandbox box;
    put_file(box, "A.TXT", "alpha");
    ASSERT_EQ(run_morva(box, {"a", "arc", "A.TXT"}).exit_code, 0);
    const std::string before = box.read_file("ARC.MRV");
    put_file(box, "B.TXT", "beta");
    {
        // Lives to the end of this block only, so the listing after it is taken once the handle is
        // closed.
        Held other_run(box, "C:\\_MORVA_.$$$");
        for (const char* command : {"a", "c", "del"}) {
            const harness::RunResult r = run_morva(box, {command, "arc", "A.TXT"});
            EXPECT_EQ(r.exit_code, TEMPORARY_IN_USE) << command;
            EXPECT_EQ(r.output, BANNER + "Temporary archive in use by another run: _MORVA_.$$$\r\n") << command;
        }
        EXPECT_EQ(box.read_file("ARC.MRV"), before);
        // Reading the archive is not hindered.
        EXPECT_EQ(run_morva(box, {"t", "arc"}).exit_code, 0);
    }
    // The other run's file is its own: it is still there, untouched.
    EXPECT_EQ(box.list_dir(), (Strings{"A.TXT", "ARC.MRV", "B.TXT", "_MORVA_.$$$"}));
    // The holder wrote nothing, so an empty file shows that none of the refused runs wrote to it
    // or replaced it.
    EXPECT_EQ(box.read_file("_MORVA_.$$$"), "");
}

// A run of morva_held stopped at one point of its work until the test lets it
// go, so that other runs meet it exactly there.
class HeldRun : public test_support::HeldRun {
public:
    HeldRun(const harness::Sandbox& box, const Strings& args, const char* point)
        : test_support::HeldRun(box, MORVA_HELD_EXE, args, {{"MORVA_HOLD_AT", point}}, "MORVA_HOLD_FIFO") {}
};

// A run that changes an archive meets a second one while it holds the temporary
// archive before reading anything, when its new archive is complete, and right
// after that has taken the archive's place: the second run either stops at once
// and says why, leaving the archive as it was, or comes after the first; no entry
// is lost or mixed either way.
TEST(ConcurrentRuns, OverlappingRunsLoseNothing) {
    const std::string refusal = BANNER + "Temporary archive in use by another run: _MORVA_.$$$\r\n";
    struct Case {
        const char* point;
        bool refused;  // whether the others meet the first run's temporary archive
    } cases[] = {{"temporary", true}, {"complete", true}, {"in-place", false}};
    for (const Case& c : cases) {
        harness::Sandbox box;
        put_file(box, "A.TXT", text_bytes(3000, 1));
        put_file(box, "C.TXT", "see");
        ASSERT_EQ(run_morva(box, {"a", "arc", "A.TXT"}).exit_code, 0);
        ASSERT_EQ(run_morva(box, {"a", "arc", "C.TXT", "-dSUB"}).exit_code, 0);
        put_file(box, "F1.TXT", text_bytes(50000, 2));
        put_file(box, "F2.TXT", text_bytes(50000, 3));
        const std::string before = box.read_file("ARC.MRV");

        HeldRun first(box, {"a", "arc", "F1.TXT"}, c.point);
        ASSERT_TRUE(first.held()) << c.point << first.release().output;
        if (c.refused) {
            for (const Strings& args : {Strings{"a", "arc", "F2.TXT"}, Strings{"c", "arc", "F2.TXT"},
                                        Strings{"del", "arc", "A.TXT"}, Strings{"rd", "arc", "SUB"}}) {
                const harness::RunResult r = run_morva(box, args);
                EXPECT_EQ(r.exit_code, TEMPORARY_IN_USE) << c.point << args[0] << r.output;
                EXPECT_EQ(r.output, refusal) << c.point << args[0];
                EXPECT_EQ(box.read_file("ARC.MRV"), before) << c.point << args[0];
            }
        } else {
            // The first run's new archive is in place but still held: changing it
            // now could not end in a replacement.
            for (const Strings& args : {Strings{"a", "arc", "F2.TXT"}, Strings{"c", "arc", "F2.TXT"},
                                        Strings{"del", "arc", "A.TXT"}}) {
                const harness::RunResult r = run_morva(box, args);
                EXPECT_EQ(r.exit_code, 9) << c.point << args[0] << r.output;
                EXPECT_EQ(r.output, BANNER + "Error opening file: ARC.MRV\r\n") << c.point << args[0];
                EXPECT_FALSE(box.exists("_MORVA_.$$$")) << c.point << args[0];
            }
        }
        // Reading the archive is not hindered.
        EXPECT_EQ(run_morva(box, {"t", "arc"}).exit_code, 0) << c.point;

        const harness::RunResult& r = first.release();
        EXPECT_EQ(r.exit_code, 0) << c.point << r.output;
        EXPECT_EQ(outline(box.read_file("ARC.MRV")),
                  (Strings{"D:", "S:SUB", "F:A.TXT", "F:F1.TXT", "D:SUB", "F:C.TXT", "E"}))
            << c.point;
        EXPECT_EQ(run_morva(box, {"t", "arc"}).exit_code, 0) << c.point;
        EXPECT_FALSE(box.exists("_MORVA_.$$$")) << c.point;
    }
}

// Extraction has to put a new file at the name and leave the old one alone. Both links lead to
// VICTIM.TXT outside OUT, so writing into the existing file would change its contents.
TEST(Extraction, AnOverwrittenFileIsReplacedNeverWrittenThrough) {
    struct Case {
        const char* what;
        bool symbolic;
    } cases[] = {{"symbolic link", true}, {"hard link", false}};
    for (const Case& c : cases) {
        harness::Sandbox box;
        ArchiveBuilder a;
        a.header().directory("").file("A.TXT", "from the archive").end();
        put_file(box, "ARC.MRV", a.bytes);
        box.make_dir("OUT");
        put_file(box, "VICTIM.TXT", "outside");
        const std::string victim = box.path("VICTIM.TXT").string();
        const std::string link = box.path("OUT/A.TXT").string();
        ASSERT_EQ(c.symbolic ? ::symlink(victim.c_str(), link.c_str()) : ::link(victim.c_str(), link.c_str()), 0);

        const harness::RunResult r = run_morva(box, {"e", "arc", "-dOUT"}, typed("y"));
        EXPECT_EQ(r.exit_code, 0) << c.what << r.output;
        EXPECT_NE(r.output.find("OUT\\A.TXT        : Overwrite [Y/N]? Yes\r\n"), std::string::npos) << r.output;
        EXPECT_EQ(box.read_file("VICTIM.TXT"), "outside") << c.what;
        EXPECT_EQ(box.read_file("OUT/A.TXT"), "from the archive") << c.what;
        struct stat st;
        // `lstat` looks at the name itself; `stat` would follow a symbolic link and report
        // VICTIM.TXT as a regular file.
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
        // Needed for the hard link, which is a regular file already: only a link count of 1 shows
        // that the name no longer shares its file with VICTIM.TXT.
        EXPECT_EQ(st.st_nlink, 1u) << c.what;
        EXPECT_EQ(box.list_dir("OUT"), Strings{"A.TXT"});
    }
}

// Neither a pipe nor a link to nothing holds contents that could be lost, so the run must not ask.
// No keys are supplied, and the output is searched for the question.
TEST(Extraction, NamesThatAreNoFileAreReplacedWithoutAQuestion) {
    struct Case {
        const char* what;
        Plant plant;
    } cases[] = {
        {"pipe", [](harness::Sandbox& box) { ASSERT_EQ(::mkfifo(box.path("OUT/A.TXT").c_str(), 0644), 0); }},
        {"dangling link", [](harness::Sandbox& box) {
             ASSERT_EQ(::symlink("NOWHERE.TXT", box.path("OUT/A.TXT").c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        harness::Sandbox box;
        ArchiveBuilder a;
        a.header().directory("").file("A.TXT", "from the archive").end();
        put_file(box, "ARC.MRV", a.bytes);
        box.make_dir("OUT");
        c.plant(box);
        harness::RunOptions options;
        options.timeout_seconds = 20;  // a pipe opened for reading would wait for ever
        const harness::RunResult r = run_morva(box, {"e", "arc", "-dOUT"}, options);
        EXPECT_EQ(r.exit_code, 0) << c.what << r.output;
        EXPECT_EQ(r.output.find("Overwrite"), std::string::npos) << c.what;
        struct stat st;
        ASSERT_EQ(::lstat(box.path("OUT/A.TXT").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
        EXPECT_EQ(box.read_file("OUT/A.TXT"), "from the archive") << c.what;
        // The link's target is relative to OUT, so a file written through it would appear in this
        // listing as NOWHERE.TXT.
        EXPECT_EQ(box.list_dir("OUT"), Strings{"A.TXT"}) << c.what;
    }
}

// Every control byte of the output belongs to a CR LF: nothing from the archive
// moves the cursor, clears the screen or hides a line.
bool only_line_ends(const std::string& output) {
    for (size_t i = 0; i < output.size(); ++i) {
        // The cast matters where `char` is signed: a code page byte such as 90 would be negative
        // there and count as a control byte.
        const unsigned char c = static_cast<unsigned char>(output[i]);
        // Accepts CR and LF only as a pair and steps over both. A CR alone, an LF alone or a CR as
        // the last byte falls through to the test below and fails, so "A\r\n" passes and "B\rC"
        // does not.
        if (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

TEST(ArchiveNames, ControlBytesNeverReachTheTerminal) {
    harness::Sandbox box;
    ArchiveBuilder a;
    a.header()
        .directory("")
        .file("\x1b[2J.TXT", "cleared")
        .subdirectory("S\x07\x7f")
        .directory("S\x07\x7f")
        .file("B\rC.TXT", "hidden")
        .end();
    put_file(box, "ARC.MRV", a.bytes);
    // All cases use the same ARC.MRV, so "del", which removes entries from it, has to stay last.
    const struct {
        Strings args;
        const char* shown;  // a name as the command shows it
    } cases[] = {
        {{"l", "arc"}, "?[2J"},
        {{"l", "arc"}, "S??"},
        {{"t", "arc"}, "B?C.TXT"},
        {{"e", "arc", "-dOUT"}, "?[2J.TXT"},
        {{"e", "arc", "-s"}, "S??"},
        {{"del", "arc", "*.*"}, "B?C.TXT"},
    };
    for (const auto& c : cases) {
        const harness::RunResult r = run_morva(box, c.args, typed("yyyy"));
        EXPECT_TRUE(only_line_ends(r.output)) << c.args[0] << ": " << r.output;
        // Output without any names would pass the first check, so the altered name must really be
        // there.
        EXPECT_NE(r.output.find(c.shown), std::string::npos) << c.args[0] << ": " << r.output;
    }
}

// Outside a UTF-8 locale 0x80..0x9F are 8-bit controls to a terminal (0x9B opens
// a command sequence) and show as "?"; in a UTF-8 locale every name leaves as
// UTF-8, to a pipe too.
TEST(ArchiveNames, NamesLeaveInTheLocalesEncoding) {
    harness::Sandbox box;
    ArchiveBuilder a;
    a.header().directory("").file("H\x9b" "2JI.TXT", "x").file("CAF\x82.TXT", "y").end();
    put_file(box, "ARC.MRV", a.bytes);
    const struct {
        const char* locale;
        std::string first, second;
    } cases[] = {
        {"C", "H?2JI", "CAF?"},
        {"C.UTF-8", "H\xc2\xa2" "2JI", "CAF\xc3\xa9"},
    };
    for (const auto& c : cases) {
        harness::RunOptions options;
        options.env = {{"LANG", c.locale}};
        const harness::RunResult r = run_morva(box, {"l", "arc"}, options);
        EXPECT_EQ(r.output.find('\x9b'), std::string::npos) << c.locale;
        EXPECT_NE(r.output.find(c.first), std::string::npos) << c.locale << ": " << r.output;
        EXPECT_NE(r.output.find(c.second), std::string::npos) << c.locale << ": " << r.output;
    }
}

}  // namespace
}  // namespace morva_test
