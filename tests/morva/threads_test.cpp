// Runs with worker threads print the same bytes, leave the same files and end with
// the same code as the serial run (ARCHIVERS_THREADS=1), on good and on error paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include <cstdlib>

#include "dos/files.h"
#include "tests/morva/morva_cli.h"

namespace morva_test {
namespace {

inline constexpr size_t ENTRY_NAME = 24;  // offset of the name in an entry record

// Everything a run leaves: its output, its code and every file of the sandbox.
struct Outcome {
    std::string output;
    int exit_code = -1;
    std::map<std::string, std::string> files;
};

std::map<std::string, std::string> all_files(const harness::Sandbox& box) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(box.root())) {
        const std::string name = std::filesystem::relative(item.path(), box.root()).string();
        files[name] = item.is_regular_file() ? box.read_file(name) : "<dir>";
    }
    return files;
}

// The files every case starts from: text of many sizes (one empty), bytes that do
// not compress (stored), and one file of several MB.
void put_sources(harness::Sandbox& box) {
    const size_t sizes[] = {0, 1, 700, 5000, 33000, 70000, 140000, 260000, 410000, 90000};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%zu.TXT", i);
        put_file(box, name, text_bytes(sizes[i], static_cast<uint32_t>(i + 1)));
    }
    put_file(box, "NOISE.BIN", noise_bytes(70000, 3));
    put_file(box, "MIXED.BIN", noise_bytes(40000, 4) + text_bytes(200000, 5));
    put_file(box, "W.TXT", text_bytes(5u << 19, 9));  // last in name order; compressed in parts
}

// An archive of the sources, made by the serial path.
const std::string& source_archive() {
    static const std::string archive = [] {
        harness::Sandbox box;
        put_sources(box);
        harness::RunOptions serial;
        serial.env.emplace("ARCHIVERS_THREADS", "1");
        EXPECT_EQ(box.run(MORVA_EXE, {"a", "arc", "*.*"}, serial).exit_code, 0);
        return box.read_file("ARC.MRV");
    }();
    return archive;
}

// Where the record of the entry of that name starts in an archive, and its data.
size_t record_of(const std::string& archive, const std::string& name) {
    const size_t at = archive.find(name.c_str(), 0, name.size() + 1);  // with its terminator
    EXPECT_NE(at, std::string::npos) << name;
    return at - ENTRY_NAME;
}
size_t data_of(const std::string& archive, const std::string& name) {
    return record_of(archive, name) + 25 + name.size();
}

struct Case {
    const char* what;
    std::function<void(harness::Sandbox&)> setup;
    std::vector<std::string> args;
    harness::RunOptions options;
    bool held = false;  // the run needs the test build with its break points
    // A file another program holds against every opener while the run goes on.
    std::string locked_file = {};
};

Outcome run_case(const Case& c, const char* threads) {
    harness::Sandbox box;
    c.setup(box);
    harness::RunOptions options = c.options;
    if (threads) options.env.insert_or_assign("ARCHIVERS_THREADS", std::string(threads));
    dos::Handle lock = 0;
    if (!c.locked_file.empty()) {
        ::setenv("DOS_DRIVE_C", box.root().c_str(), 1);
        const dos::Result<dos::Handle> opened =
            dos::open_file(("C:\\" + c.locked_file).c_str(), dos::ACCESS_READ | dos::SHARE_DENY_ALL);
        EXPECT_TRUE(opened.ok()) << c.locked_file;
        lock = opened.value;
    }
    const harness::RunResult r = box.run(c.held ? MORVA_HELD_EXE : MORVA_EXE, c.args, options);
    if (!c.locked_file.empty()) {
        dos::close_file(lock);
        ::unsetenv("DOS_DRIVE_C");
    }
    return Outcome{r.output, r.exit_code, all_files(box)};
}

void expect_same_as_serial(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Outcome serial = run_case(c, "1");
        for (const char* threads : {"4", static_cast<const char*>(nullptr)}) {
            const Outcome threaded = run_case(c, threads);
            const std::string label = std::string(c.what) + " with ARCHIVERS_THREADS=" + (threads ? threads : "(unset)");
            EXPECT_EQ(threaded.exit_code, serial.exit_code) << label;
            EXPECT_EQ(threaded.output, serial.output) << label;
            EXPECT_TRUE(threaded.files == serial.files) << label;
        }
    }
}

void put_archive_bytes(harness::Sandbox& box, const std::string& bytes) {
    put_file(box, "ARC.MRV", bytes);  // with the test stamp: its listing shows it
    box.make_dir("OUT");
}

std::string with_flipped_data(const std::string& name, size_t offset) {
    std::string a = source_archive();
    a[data_of(a, name) + offset] ^= 0x10;
    return a;
}

TEST(Threads, TestAndExtractAsTheSerialRun) {
    harness::RunOptions answers;
    answers.input = "YNY";
    harness::RunOptions none;  // the end of input answers the first question
    harness::RunOptions full;
    full.file_size_limit = 300000;
    harness::RunOptions broken;
    broken.env.emplace("MORVA_BREAK_AT", "extracting");
    const auto good = [](harness::Sandbox& box) { put_archive_bytes(box, source_archive()); };
    const auto with_out = [](harness::Sandbox& box) {
        put_archive_bytes(box, source_archive());
        box.write_file("OUT/T3.TXT", "old three");
        box.write_file("OUT/T6.TXT", "old six");
        box.write_file("OUT/NOISE.BIN", "old noise");
    };
    const auto damaged = [](harness::Sandbox& box) {
        // A compressed entry and a stored one with a wrong byte.
        std::string a = with_flipped_data("T7.TXT", 5000);
        a[data_of(a, "NOISE.BIN") + 100] ^= 0x01;
        put_archive_bytes(box, a);
    };
    const auto cut = [](harness::Sandbox& box) {
        const std::string a = source_archive();
        put_archive_bytes(box, a.substr(0, data_of(a, "T8.TXT") + 20000));
    };
    const auto bad_record = [](harness::Sandbox& box) {
        std::string a = source_archive();
        a[record_of(a, "T5.TXT")] = 'x';  // the record's tag
        put_archive_bytes(box, a);
    };
    const auto small_size = [](harness::Sandbox& box) {
        // The entry's size field says less than its stream gives.
        std::string a = source_archive();
        const size_t record = record_of(a, "T8.TXT");
        a[record + 13] = 0;
        a[record + 14] = 0;
        put_archive_bytes(box, a);
    };
    expect_same_as_serial({
        {"test", good, {"t", "arc"}, {}},
        {"test of some", good, {"t", "arc", "T?.TXT", "*.BIN"}, {}},
        {"test of damaged entries", damaged, {"t", "arc"}, {}},
        {"extract of damaged entries", damaged, {"e", "arc", "-dOUT"}, {}},
        {"extract over files, asked", with_out, {"e", "arc", "-dOUT"}, answers},
        {"extract over files, no input", with_out, {"e", "arc", "-dOUT"}, none},
        {"extract to the screen", good, {"e", "arc", "-s", "T?.TXT", "MIXED.BIN"}, {}},
        {"extract of a cut archive", cut, {"e", "arc", "-dOUT"}, {}},
        {"test of a damaged record", bad_record, {"t", "arc"}, {}},
        {"extract of a damaged record", bad_record, {"e", "arc", "-dOUT"}, {}},
        {"extract of an entry longer than its size", small_size, {"e", "arc", "-dOUT"}, {}},
        {"extract onto a full disk", good, {"e", "arc", "-dOUT"}, full},
        {"extract with Ctrl-Break", good, {"e", "arc", "-dOUT"}, broken, true},
    });
}

TEST(Threads, CreateAndAddAsTheSerialRun) {
    harness::RunOptions full;
    full.file_size_limit = 400000;
    harness::RunOptions full_one_block = full;  // a full disk found inside a file's stream
    full_one_block.env.emplace("MORVA_SPILL_BLOCKS", "1");
    harness::RunOptions full_in_parts = full_one_block;  // inside the stream of the file in parts
    full_in_parts.file_size_limit = 100000;
    harness::RunOptions broken;
    broken.env.emplace("MORVA_BREAK_AT", "adding");
    harness::RunOptions one_block;  // every block goes to the temporary archive at once
    one_block.env.emplace("MORVA_SPILL_BLOCKS", "1");
    const auto sources = [](harness::Sandbox& box) { put_sources(box); };
    const auto update = [](harness::Sandbox& box) {
        put_sources(box);
        put_file(box, "ARC.MRV", source_archive());
        put_file(box, "T4.TXT", text_bytes(150000, 77));  // replaces the entry of that name
        put_file(box, "NEW.TXT", text_bytes(120000, 78));
    };
    expect_same_as_serial({
        {"create", sources, {"c", "arc", "*.*"}, {}},
        {"create with a compression index", sources, {"c", "arc", "*.*", "-c20"}, {}},
        {"add into an archive", update, {"a", "arc", "*.*"}, {}},
        {"add with one spill block", update, {"a", "arc", "*.*"}, one_block},
        {"add of some files", sources, {"a", "arc", "T?.TXT", "NOISE.BIN"}, {}},
        {"add of a file that cannot be opened", sources, {"a", "arc", "*.*"}, {}, false, "T5.TXT"},
        {"add onto a full disk", sources, {"a", "arc", "*.*"}, full},
        {"add onto a full disk with one spill block", sources, {"a", "arc", "*.*"}, full_one_block},
        {"add with Ctrl-Break", sources, {"a", "arc", "*.*"}, broken, true},
        {"add of one file of several blocks with Ctrl-Break", sources, {"a", "arc", "NOISE.BIN"}, broken, true},
        {"add of a file in parts onto a full disk", sources, {"a", "arc", "W.TXT"}, full_in_parts},
        {"add of a file in parts with Ctrl-Break", sources, {"a", "arc", "W.TXT"}, broken, true},
    });
}

}  // namespace
}  // namespace morva_test
