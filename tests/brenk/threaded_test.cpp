// Files compressed ahead on worker threads give the archive and the console
// bytes of the serial run: the same run is made with one thread and with
// several in two sandboxes that start the same, and everything is compared.
// The orders of text and non-text files make the carried switch ratio matter:
// a text file whose dictionary fills reads the value the last non-text file
// left, which the workers can only guess.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "dos/files.h"
#include "tests/brenk/brenk_cli.h"
#include "tests/support/held_file.h"

namespace brenk_test {
namespace {

// Not text (control bytes) and very compressible: it sets a high switch ratio.
std::string pattern_bytes(size_t count, char step) {
    std::string s;
    while (s.size() < count) s += {'\x01', step, '\x03', '\x04'};
    return s;
}

struct RunCase {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> first_run;  // makes the old archive, when not empty
    std::vector<std::string> args;
    const char* held = nullptr;  // a file held open deny-all during the run
};

struct Outcome {
    harness::RunResult run;
    std::string archive;
    std::vector<std::string> left;
};

Outcome run_with(const RunCase& s, const char* threads) {
    harness::Sandbox box;
    for (const auto& [name, bytes] : s.files) put_file(box, name, bytes);
    harness::RunOptions options;
    options.env = {{"ARCHIVERS_THREADS", threads}};
    if (!s.first_run.empty()) {
        EXPECT_EQ(run_brenk(box, s.first_run, options).exit_code, 0);
    }
    // Files changed after the old archive was made: update and freshen take them.
    for (const auto& [name, bytes] : s.files) put_file(box, name, bytes + "more\n");
    box.set_dos_time(s.files.front().first, TEST_DATE, TEST_TIME + 1);
    Outcome o;
    {
        std::unique_ptr<test_support::HeldFile> held;
        if (s.held != nullptr) {
            held = std::make_unique<test_support::HeldFile>(box.path(s.held),
                                                            dos::ACCESS_READ_WRITE | dos::SHARE_DENY_ALL);
        }
        o.run = run_brenk(box, s.args, options);
    }
    o.archive = box.read_file("T.ARC");
    o.left = box.list_dir();
    return o;
}

TEST(Threaded, SameArchiveAndConsoleAsTheSerialRun) {
    const std::string text = text_bytes(150000, 4);
    const std::vector<std::pair<std::string, std::string>> mixed = {
        {"A.BIN", pattern_bytes(60000, '\x02')}, {"B.TXT", text},
        {"C.BIN", noise_bytes(70000, 3)},        {"D.TXT", text_bytes(90000, 5)},
        {"E.BIN", pattern_bytes(50000, '\x07')}, {"F.TXT", text},
        {"G.DAT", ""},                            {"H.TXT", text_bytes(3000, 6)}};
    const std::vector<std::pair<std::string, std::string>> text_first = {
        {"A.TXT", text}, {"B.BIN", pattern_bytes(80000, '\x05')}, {"C.TXT", text_bytes(120000, 7)}};
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 70; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%d.TXT", 100 + i);
        many.push_back({name,
                        i % 3 == 0 ? pattern_bytes(20000 + 97 * i, '\x02') : text_bytes(30000 + 89 * i, i)});
    }
    const RunCase setups[] = {
        {mixed, {}, {"a", "t", "*.*"}},
        {text_first, {}, {"a", "t", "*.*"}},
        {many, {}, {"a", "t", "*.*"}},
        {mixed, {"a", "t", "A.BIN", "D.TXT", "F.TXT"}, {"u", "t", "*.*"}},
        {mixed, {"a", "t", "B.TXT", "C.BIN", "H.TXT"}, {"f", "t", "*.*"}},
        {mixed, {"a", "t", "C.BIN"}, {"m", "t", "*.*"}},
        {mixed, {}, {"agSECRET", "t", "*.*"}},
        {mixed, {}, {"a", "t", "*.*"}, "D.TXT"},
        {text_first, {"a", "t", "B.BIN"}, {"a", "t", "*.*"}, "B.BIN"},
    };
    for (const RunCase& s : setups) {
        const Outcome serial = run_with(s, "1");
        const Outcome threaded = run_with(s, "4");
        const std::string what = s.args[0] + " " + std::to_string(s.files.size()) + (s.held ? " held" : "");
        EXPECT_FALSE(serial.archive.empty()) << what;
        EXPECT_EQ(threaded.run.exit_code, serial.run.exit_code) << what;
        EXPECT_EQ(threaded.run.output, serial.run.output) << what;
        EXPECT_TRUE(threaded.archive == serial.archive) << what;
        EXPECT_EQ(threaded.left, serial.left) << what;
    }
}

}  // namespace
}  // namespace brenk_test
