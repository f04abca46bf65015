// Members decoded on worker threads: a run with ARCHIVERS_THREADS=4 prints the
// same bytes, ends with the same code and leaves the same files as the serial run
// (ARCHIVERS_THREADS=1), on sound, encrypted and damaged members and on the error
// paths (a full disk, a closed output pipe, a Ctrl-Break at a question).
#include <filesystem>
#include <map>

#include "common.h"
#include "fixtures.h"

namespace {

using unkavro_test::run;

zipbuild::Member packed(const std::string& name, const zipfix::Fixture& f) {
    zipbuild::Member m;
    m.name = name;
    m.method = f.method;
    m.flags = f.flags;
    m.data.assign(f.original.begin(), f.original.end());
    m.packed = std::string(f.compressed.begin(), f.compressed.end());
    return m;
}

// Every fixture of the three methods, stored members between them, and members
// that go wrong in each way a member can: encrypted with the run's password and
// with another, a damaged tree, flipped bytes, data cut short, a wrong CRC-32 and
// an unsupported method.
zipbuild::Archive mixed_archive() {
    zipbuild::Archive a;
    int n = 0;
    const auto next_name = [&n](const char* stem) { return std::string(stem) + std::to_string(n++) + ".DAT"; };
    for (const auto& family : {zipfix::shrunk_fixtures(), zipfix::reduced_fixtures(), zipfix::imploded_fixtures()}) {
        for (const zipfix::Fixture& f : family) {
            a.members.push_back(packed(next_name("DIR/M"), f));
            if (n % 5 == 0) a.members.push_back(unkavro_test::stored(next_name("S"), std::string(3000 + n, 's')));
        }
    }
    const zipfix::Fixture shrunk = zipfix::shrunk_fixtures().back();
    const zipfix::Fixture reduced = zipfix::reduced_fixtures().back();
    const zipfix::Fixture imploded = zipfix::imploded_fixtures().back();

    zipbuild::Member locked = packed("LOCKED.DAT", imploded);
    locked.password = "pw";
    a.members.push_back(locked);
    zipbuild::Member other = packed("OTHER.DAT", shrunk);
    other.password = "not-pw";
    a.members.push_back(other);

    zipbuild::Member tree = packed("TREE.DAT", imploded);
    for (size_t i = 0; i < 8 && i < tree.packed->size(); ++i) (*tree.packed)[i] = '\xFF';
    a.members.push_back(tree);
    zipbuild::Member flipped = packed("FLIPPED.DAT", shrunk);
    for (size_t i = flipped.packed->size() / 2; i < flipped.packed->size() / 2 + 40; ++i) (*flipped.packed)[i] ^= 0x5A;
    a.members.push_back(flipped);
    zipbuild::Member cut = packed("CUT.DAT", reduced);
    cut.uncompressed_size = static_cast<uint32_t>(cut.data.size() + 5000);
    a.members.push_back(cut);
    zipbuild::Member wrong_crc = packed("WRONGCRC.DAT", reduced);
    wrong_crc.crc = zipbuild::crc32(wrong_crc.data) ^ 1;
    a.members.push_back(wrong_crc);
    zipbuild::Member m7 = unkavro_test::stored("M7.DAT", "x");
    m7.method = 7;
    a.members.push_back(m7);
    a.members.push_back(packed("LAST.DAT", shrunk));
    return a;
}

// Every file under a directory of the sandbox with its contents.
std::map<std::string, std::string> tree_of(const harness::Sandbox& box, const std::string& dir) {
    std::map<std::string, std::string> files;
    const std::filesystem::path root = box.path(dir);
    if (!std::filesystem::exists(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(entry.path(), box.root()).string();
        files[relative] = entry.is_regular_file() ? box.read_file(relative) : "<dir>";
    }
    return files;
}

struct Outcome {
    harness::RunResult result;
    std::map<std::string, std::string> files;
};

struct Case {
    const char* what;
    std::vector<std::string> args;
    harness::RunOptions options;
    // Files in OUT before the run (for the overwrite questions).
    std::vector<std::string> present;
};

Outcome run_with_threads(const Case& c, const std::string& threads) {
    harness::Sandbox box;
    unkavro_test::write_zip(box, "T.ZIP", mixed_archive());
    box.make_dir("OUT");
    box.make_dir("OUT/DIR");
    for (const std::string& name : c.present) box.write_file("OUT/" + name, "old " + name);
    harness::RunOptions options = c.options;
    options.env["ARCHIVERS_THREADS"] = threads;
    Outcome o;
    o.result = run(box, c.args, options);
    o.files = tree_of(box, "OUT");
    return o;
}

TEST(Threaded, RunsPrintAndWriteWhatTheSerialRunDoes) {
    std::vector<Case> cases;
    cases.push_back({"test", {"-t", "T"}, {}, {}});
    cases.push_back({"test with the password", {"-t", "-spw", "T"}, {}, {}});
    cases.push_back({"test, 16-bit CRC-32", {"-3", "-t", "-spw", "T"}, {}, {}});
    cases.push_back({"extract with paths", {"-d", "-spw", "T", "OUT/"}, {}, {}});
    cases.push_back({"extract flat, overwriting", {"-o", "-spw", "T", "OUT/"}, {}, {"M3.DAT", "S5.DAT"}});
    cases.push_back({"console", {"-c", "-spw", "T"}, {}, {}});
    Case questions{"overwrite questions", {"-d", "-spw", "T", "OUT/"}, {}, {"DIR/M1.DAT", "DIR/M4.DAT", "LAST.DAT"}};
    questions.options.input = "yn";  // the third question meets the end of input
    cases.push_back(questions);
    Case full{"full disk", {"-d", "-spw", "T", "OUT/"}, {}, {}};
    full.options.file_size_limit = 40000;
    cases.push_back(full);
    Case closed{"closed output, extraction goes on", {"-d", "-spw", "T", "OUT/"}, {}, {}};
    closed.options.output_closed = true;
    cases.push_back(closed);
    Case closed_test{"closed output, test ends", {"-t", "-spw", "T"}, {}, {}};
    closed_test.options.output_closed = true;
    cases.push_back(closed_test);
    // The run waits at the question for DIR/M4.DAT when the break comes: what was
    // extracted before it stays, nothing after it is written.
    Case broken{"Ctrl-Break at a question", {"-d", "-spw", "T", "OUT/"}, {}, {"DIR/M4.DAT"}};
    broken.options.use_pty = true;
    broken.options.interrupt_after = "OUT/DIR/M4.DAT exists";
    cases.push_back(broken);

    for (const Case& c : cases) {
        const Outcome serial = run_with_threads(c, "1");
        const Outcome threaded = run_with_threads(c, "4");
        EXPECT_EQ(threaded.result.output, serial.result.output) << c.what;
        EXPECT_EQ(threaded.result.exit_code, serial.result.exit_code) << c.what;
        EXPECT_EQ(threaded.result.signal, serial.result.signal) << c.what;
        EXPECT_EQ(threaded.files, serial.files) << c.what;
    }
}

}  // namespace
