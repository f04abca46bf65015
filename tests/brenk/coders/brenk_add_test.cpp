// The corpus added by the program itself (brenk a), read back by arc,
// nomarch and lsar: the coders as the program drives them, with its input
// buffer, temporary file, size flags and password handling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "tests/support/arc_reader.h"
#include "coders_support.h"
#include "tests/harness/harness.h"

namespace {

using namespace coders_test;

std::map<std::string, std::string> corpus() {
    std::map<std::string, std::string> files;
    files["EMPTY.DAT"] = "";
    files["ONE.BIN"] = "\x90";
    // Sizes around the thresholds and the input buffer; the largest one's LZW
    // output outgrows the temporary buffer.
    for (std::size_t n : {6143u, 6144u, 12799u, 12800u, 60415u, 60416u, 63488u, 63489u, 1000000u}) {
        std::string name = std::to_string(n);
        name.insert(0, 1, 'T').append(".TXT");
        files[name] = english(n, static_cast<std::uint32_t>(n));
    }
    files["LETTERS.TXT"] = random_letters(30000, 31);
    files["LETTERSH.TXT"] = random_letters(100000, 32);
    files["RANDOM.BIN"] = random_bytes(100000, 33);
    files["RANDOML.BIN"] = random_bytes(20000, 37);
    files["RUNS.BIN"] = random_runs(5000, 34);
    files["RUNSH.BIN"] = random_runs(200000, 35);
    std::string table;
    std::mt19937 rng(36);
    for (std::uint32_t i = 0; table.size() < 150000; ++i) {
        const std::uint32_t v = i * 37 + (rng() & 3);
        table.append(reinterpret_cast<const char*>(&v), 4);
    }
    files["TABLE.BIN"] = table;
    return files;
}

int shell(const harness::Sandbox& box, const std::string& command) {
    return std::system(("cd '" + box.root().string() + "' && " + command + " >/dev/null 2>&1").c_str());
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Variant {
    const char* what;
    std::vector<std::string> args;  // before the archive name
    std::string password;           // for arc
    std::set<int> methods;          // what the corpus must get
    bool squash_disabled;
};

class BrenkAdd : public ::testing::TestWithParam<Variant> {};

TEST_P(BrenkAdd, PeersReadEveryEntry) {
    REQUIRE_TOOL("arc");
    REQUIRE_TOOL("nomarch");
    REQUIRE_TOOL("lsar");
    const Variant& v = GetParam();
    const auto files = corpus();
    harness::Sandbox box;
    box.make_dir("files");
    for (const auto& [name, data] : files) box.write_file("files/" + name, data);
    std::vector<std::string> args = v.args;
    args.insert(args.end(), {"T", "files\\*.*"});
    const harness::RunResult r = box.run(BRENK_EXE, args);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The first pass's mode from the size flags the file list sets: squashing
    // for text from 12800 bytes and for anything from 60416 bytes.
    const struct {
        const char* name;
        bool squashes;
    } modes[] = {{"T12799.TXT", false}, {"T12800.TXT", true},  {"T60415.TXT", true},
                 {"RANDOML.BIN", false}, {"RANDOM.BIN", true}, {"T6144.TXT", false}};
    for (const auto& m : modes) {
        const std::string name = m.name;
        const bool squash = m.squashes && !v.squash_disabled;
        const std::string line =
            "Adding:   " + name + std::string(13 - name.size(), ' ') + (squash ? " squashing " : " crunching ");
        EXPECT_NE(r.output.find(line), std::string::npos) << line;
    }

    const std::string archive = box.read_file("T.ARC");
    std::vector<arc_test::Entry> entries;
    std::string error;
    ASSERT_TRUE(arc_test::read_archive(archive, entries, error)) << error;
    ASSERT_EQ(entries.size(), files.size());
    std::set<int> methods;
    for (const auto& e : entries) {
        methods.insert(e.method);
        std::string out;
        EXPECT_TRUE(arc_test::expand(e, v.password, out, error)) << e.name << ": " << error;
    }
    EXPECT_EQ(methods, v.methods);

    box.make_dir("arc");
    const std::string g = v.password.empty() ? "" : "g" + v.password;
    ASSERT_EQ(shell(box, "cd arc && arc x" + g + " ../T.ARC"), 0);
    for (const auto& [name, data] : files) EXPECT_TRUE(box.read_file("arc/" + name) == data) << name;
    if (!v.password.empty()) return;  // the other readers do not undo garbling

    box.make_dir("nomarch");
    ASSERT_EQ(shell(box, "cd nomarch && nomarch ../T.ARC"), 0);
    for (const auto& [name, data] : files) EXPECT_TRUE(box.read_file("nomarch/" + lower(name)) == data) << name;
    // One entry per lsar process: one of its processes stops on an LZW entry
    // that follows a squashed one.
    std::size_t at = 0;
    for (const auto& e : entries) {
        const std::size_t length = 29 + e.size;
        box.write_file("ONE.ARC", archive.substr(at, length) + arc_test::END_MARKER);
        EXPECT_EQ(shell(box, "lsar -t ONE.ARC"), 0) << e.name;
        at += length;
    }
}

INSTANTIATE_TEST_SUITE_P(Program, BrenkAdd,
                         ::testing::Values(Variant{"Squashing", {"a"}, "", {2, 3, 4, 8, 9}, false},
                                           Variant{"CrunchingOnly", {"-OC", "a"}, "", {2, 3, 4, 8}, true},
                                           Variant{"Garbled", {"agSecret"}, "SECRET", {2, 3, 4, 8, 9}, false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
