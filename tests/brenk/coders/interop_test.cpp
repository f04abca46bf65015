// Archives made of the coders' entries, read by other ARC tools as black
// boxes: arc extracts every entry (with the password for garbled ones),
// nomarch extracts the ungarbled ones and lsar tests each entry alone (one of
// its processes stops on an LZW entry that follows a squashed one).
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

struct Variant {
    const char* what;
    bool squash_disabled;
    std::string password;  // as the program keeps it: upper case, repeated
    std::string typed;     // as given to the other tools
};

std::map<std::string, std::string> corpus() {
    std::map<std::string, std::string> files;
    files["EMPTY.DAT"] = "";
    files["ONE.TXT"] = "A";
    files["MARKER.BIN"] = "\x90";
    for (std::size_t n : {6143u, 6144u, 12799u, 12800u, 60415u, 60416u, 200000u}) {
        files["T" + std::to_string(n) + ".TXT"] = english(n, static_cast<std::uint32_t>(n));
    }
    const std::string letters = random_letters(20000, 21);
    files["LETTERS.TXT"] = letters;
    files["LETTERS6.TXT"] = letters.substr(0, 6144);
    files["RANDOM.BIN"] = random_bytes(20000, 22);
    files["RANDOMH.BIN"] = random_bytes(70000, 23);
    std::string runs;
    std::mt19937 rng(24);
    while (runs.size() < 300000) runs.append(1 + rng() % 300, static_cast<char>(rng() % 4 == 0 ? 0x90 : rng()));
    files["RUNS.BIN"] = runs;
    files["RUNS5.BIN"] = random_runs(5000, 26);
    std::string table;
    for (std::uint32_t i = 0; table.size() < 150000; ++i) {
        const std::uint32_t v = i * 37 + (rng() & 3);
        table.append(reinterpret_cast<const char*>(&v), 4);
    }
    files["TABLE.BIN"] = table;
    files["MARKERS.BIN"] = random_bytes(10000, 25, 2);
    for (char& c : files["MARKERS.BIN"]) c = c ? '\x90' : 'a';
    return files;
}

// Writes one archive with every file of the corpus, sizes flagged as the
// file list would flag them.
std::string make_archive(const std::map<std::string, std::string>& files, const Variant& v,
                         std::map<std::string, std::string>& single) {
    MemoryHost host;
    brenk::CoderWorkAreas run(63488);
    std::string archive;
    for (const auto& [name, data] : files) {
        brenk::FileOptions options;
        options.squash_disabled = v.squash_disabled;
        options.large_file = data.size() >= 12800;
        options.huge_file = data.size() >= 60416;
        options.password = v.password;
        host.archive.clear();
        host.open(data, name);
        brenk::compress_file(host, options, run);
        archive += host.archive;
        single[name] = host.archive + arc_test::END_MARKER;
    }
    return archive + arc_test::END_MARKER;
}

int shell(const harness::Sandbox& box, const std::string& command) {
    return std::system(("cd '" + box.root().string() + "' && " + command + " >/dev/null 2>&1").c_str());
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class Interop : public ::testing::TestWithParam<Variant> {};
// nomarch and lsar do not undo garbling: they get the ungarbled variants.
class PlainInterop : public Interop {};

TEST_P(Interop, ArcExtractsEveryEntry) {
    REQUIRE_TOOL("arc");
    const Variant& v = GetParam();
    const auto files = corpus();
    std::map<std::string, std::string> single;
    harness::Sandbox box;
    const std::string archive = make_archive(files, v, single);
    box.write_file("T.ARC", archive);
    box.make_dir("out");

    // The corpus gives every method its entries.
    std::vector<arc_test::Entry> entries;
    std::string error;
    ASSERT_TRUE(arc_test::read_archive(archive, entries, error)) << error;
    std::set<int> methods;
    for (const auto& e : entries) methods.insert(e.method);
    const std::set<int> expected = v.squash_disabled ? std::set<int>{2, 3, 4, 8} : std::set<int>{2, 3, 4, 8, 9};
    EXPECT_EQ(methods, expected);

    const std::string g = v.typed.empty() ? "" : "g" + v.typed;
    ASSERT_EQ(shell(box, "cd out && arc x" + g + " ../T.ARC"), 0);
    for (const auto& [name, data] : files) {
        ASSERT_TRUE(box.exists("out/" + name)) << name;
        EXPECT_TRUE(box.read_file("out/" + name) == data) << name;
    }
    // arc p writes one entry to standard output, and a form feed after it.
    ASSERT_EQ(shell(box, "(arc p" + g + " T.ARC T200000.TXT > piped)"), 0);
    EXPECT_TRUE(box.read_file("piped") == files.at("T200000.TXT") + "\f");
}

TEST_P(PlainInterop, NomarchExtractsEveryEntry) {
    REQUIRE_TOOL("nomarch");
    const Variant& v = GetParam();
    const auto files = corpus();
    std::map<std::string, std::string> single;
    harness::Sandbox box;
    box.write_file("T.ARC", make_archive(files, v, single));
    box.make_dir("out");
    ASSERT_EQ(shell(box, "cd out && nomarch ../T.ARC"), 0);
    for (const auto& [name, data] : files) {
        ASSERT_TRUE(box.exists("out/" + lower(name))) << name;
        EXPECT_TRUE(box.read_file("out/" + lower(name)) == data) << name;
    }
}

TEST_P(PlainInterop, LsarTestsEachEntry) {
    REQUIRE_TOOL("lsar");
    const Variant& v = GetParam();
    const auto files = corpus();
    std::map<std::string, std::string> single;
    make_archive(files, v, single);
    harness::Sandbox box;
    for (const auto& [name, archive] : single) {
        box.write_file("ONE.ARC", archive);
        EXPECT_EQ(shell(box, "lsar -t ONE.ARC"), 0) << name;
    }
}

const Variant SQUASHING{"Squashing", false, "", ""};
const Variant CRUNCHING_ONLY{"CrunchingOnly", true, "", ""};
// The program keeps a password repeated up to the buffer; the garbling
// cycles the same way as with the password once.
const Variant GARBLED{"Garbled", false, "SECRETSECRETSECRETSECRETSECRETSECRETSECRETSECRETSECRETSECRET",
                      "SECRET"};

std::string variant_name(const ::testing::TestParamInfo<Variant>& info) { return info.param.what; }

INSTANTIATE_TEST_SUITE_P(Coders, Interop, ::testing::Values(SQUASHING, CRUNCHING_ONLY, GARBLED), variant_name);
INSTANTIATE_TEST_SUITE_P(Coders, PlainInterop, ::testing::Values(SQUASHING, CRUNCHING_ONLY), variant_name);

}  // namespace
