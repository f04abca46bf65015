// Times `morva a`, `morva t` and `morva e` with one thread and with all threads
// beside the peers in the same run, and prints sizes, times and their ratios:
//
//   five files (about 22 MB: text, C-like source, binary tables, mixed bytes):
//     morva a  vs libdeflate-gzip -6 and pigz -6 of the files concatenated
//     morva e  vs libdeflate-gunzip of that into a file
//   150 headers (about 4 MB of C-like source in files of 4 to 60 KB):
//     morva a  vs zip -6 and 7zz a -tzip -mx=5
//
// The corpora are generated (deterministic); `--corpus DIR` and `--headers DIR`
// take the files of a directory instead. A peer that is missing is left out
// (scripts/deps.sh installs them all). Not a test: run it by hand.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One state serves all generators below, so the order of calls fixes the bytes of each file.
uint32_t g_state = 12345;
uint32_t next_random() {
    g_state = g_state * 1664525u + 1013904223u;
    // The shift drops the low bits, which repeat soonest in such a generator, and leaves a 24-bit
    // value.
    return g_state >> 8;
}

std::string text_like(size_t count) {
    static const char* words[] = {"the", "archive", "of", "and", "a", "directory", "to", "file", "in",
                                  "compression", "is", "that", "for", "record", "with", "data", "on",
                                  "block", "as", "by", "window", "entry", "was", "program", "disk"};
    std::string out;
    while (out.size() < count) {
        out += words[next_random() % 25];
        uint32_t r = next_random() % 16;
        out += r == 0 ? ".\n" : r == 1 ? ", " : " ";
    }
    // The last piece added can overshoot count; cutting it gives the exact size, even in the
    // middle of a word.
    out.resize(count);
    return out;
}

std::string source_like(size_t count) {
    static const char* names[] = {"count", "buffer", "length", "index", "value", "result", "offset", "table"};
    std::string out;
    int function = 0;
    while (out.size() < count) {
        out += "static int function_" + std::to_string(function++) + "(int " + names[next_random() % 8] + ") {\n";
        int lines = 3 + static_cast<int>(next_random() % 12);
        for (int i = 0; i < lines; ++i) {
            out += "    if (" + std::string(names[next_random() % 8]) + " > " + std::to_string(next_random() % 1000) +
                   ") " + names[next_random() % 8] + " += " + std::to_string(next_random() % 64) + ";\n";
        }
        out += "    return " + std::string(names[next_random() % 8]) + ";\n}\n\n";
    }
    out.resize(count);
    return out;
}

// Makes 8-byte records of a slowly rising 32-bit value, a 16-bit number below 40 and two zero
// bytes. The numbers are copied from memory, so their bytes follow the byte order of the machine.
std::string binary_table(size_t count) {
    std::string out;
    uint32_t value = 0;
    while (out.size() < count) {
        value += next_random() % 300;
        uint16_t small = static_cast<uint16_t>(next_random() % 40);
        out.append(reinterpret_cast<const char*>(&value), 4);
        out.append(reinterpret_cast<const char*>(&small), 2);
        out.append(2, '\0');
    }
    out.resize(count);
    return out;
}

std::string noise(size_t count) {
    std::string out(count, '\0');
    for (char& c : out) c = static_cast<char>(next_random());
    return out;
}

// Also runs the untimed preparation steps, whose result is ignored. Any command with a nonzero
// status ends the benchmark at once, which leaves the work directory in place.
double run_timed(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
        std::fprintf(stderr, "command failed (%d): %s\n", status, command.c_str());
        std::exit(1);
    }
    return seconds;
}

// The best of `rounds` runs of a command, with `before` (not timed) ahead of each.
double best_of(int rounds, const std::string& before, const std::string& command) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        // An empty string means no preparation; it suits commands that change nothing or overwrite
        // their own output.
        if (!before.empty()) run_timed(before);
        best = std::min(best, run_timed(command));
    }
    return best;
}

bool have(const char* tool) { return std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) == 0; }

using Files = std::vector<std::pair<std::string, std::string>>;

// Loads the regular files directly inside dir, without descending into subdirectories. Their order
// is whatever the directory iteration gives, and that is also the order in which they are later
// concatenated for the gzip peers.
Files files_of(const fs::path& dir) {
    Files files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({entry.path().filename().string(),
                         std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
    }
    return files;
}

Files five_files() {
    // The mixed file is drawn first and the braced list is then evaluated from left to right, so
    // the other files take their random values in the order shown. Its size is 1500000 + 400000 +
    // 1000000 = 2900000 bytes.
    std::string mixed = binary_table(1500000) + noise(400000) + text_like(1000000);
    return {{"TEXT.TXT", text_like(6000000)},
            {"SOURCE.C", source_like(8000000)},
            {"TABLE.BIN", binary_table(4500000)},
            {"MIXED.BIN", mixed},
            {"NOTES.TXT", text_like(1000000)}};
}

// Sizes run from 4000 to 59999 bytes. The random state carries on from earlier calls, so with
// --corpus, when five_files is not called, the generated headers have other contents than in a
// default run.
Files headers() {
    Files files;
    for (int i = 0; i < 150; ++i) {
        const size_t size = 4000 + next_random() % 56000;
        char name[16];
        std::snprintf(name, sizeof name, "H%d.H", i);
        files.push_back({name, source_like(size)});
    }
    return files;
}

struct Row {
    std::string name;
    // Zero marks a row without a size, as for testing and extraction; print_rows leaves both size
    // columns blank for it.
    uint64_t bytes;
    double seconds;
};

// The size column is the packed size as a share of the original: 5600000 bytes out of 22400000
// show as 25.00%.
void print_rows(const char* title, uint64_t original, const std::vector<Row>& rows) {
    std::printf("\n%s (%llu bytes)\n", title, static_cast<unsigned long long>(original));
    std::printf("  %-40s %12s %9s %9s\n", "", "bytes", "size", "seconds");
    for (const Row& r : rows) {
        if (r.bytes)
            std::printf("  %-40s %12llu %8.2f%% %9.3f\n", r.name.c_str(), static_cast<unsigned long long>(r.bytes),
                        100.0 * r.bytes / original, r.seconds);
        else
            std::printf("  %-40s %12s %9s %9.3f\n", r.name.c_str(), "", "", r.seconds);
    }
}

void print_ratio(const std::string& what, double seconds, double peer) {
    // Below 1 the first side is faster: 0.5 s against 2.0 s prints 0.25x. The peer's time must not
    // be zero, so callers check first that an optional peer has run.
    std::printf("  time %-48s %6.2fx\n", what.c_str(), seconds / peer);
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that is not one of the two options replaces this path. The commands change
    // directory before they start the program, so a path given by hand should be absolute.
    std::string morva = MORVA_EXE;
    fs::path corpus_dir, headers_dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--corpus" && i + 1 < argc) corpus_dir = argv[++i];
        else if (arg == "--headers" && i + 1 < argc) headers_dir = argv[++i];
        else morva = arg;
    }
    const int rounds = 3;
    const unsigned all = std::thread::hardware_concurrency();
    fs::path work = fs::temp_directory_path() / "morva_bench";
    fs::remove_all(work);
    const std::string w = work.string();
    // A variable set in front of a command applies to that command alone, so these prefixes have
    // to stand directly before the program, after the cd.
    const std::string env = "DOS_DRIVE_C='" + w + "' ";
    const std::string one = env + "ARCHIVERS_THREADS=1 ";
    const std::string many = env + "ARCHIVERS_THREADS=" + std::to_string(all) + " ";
    std::printf("morva: %s; all threads: %u; best of %d rounds\n", morva.c_str(), all, rounds);

    // Five files: morva against the gzip peers on the concatenation.
    {
        const Files files = corpus_dir.empty() ? five_files() : files_of(corpus_dir);
        fs::create_directories(work / "C");
        uint64_t original = 0;
        std::string all_bytes;
        for (const auto& [name, bytes] : files) {
            // The unnamed stream is closed at the end of the statement, so the data is written out
            // before any command runs.
            std::ofstream(work / "C" / name, std::ios::binary) << bytes;
            original += bytes.size();
            all_bytes += bytes;
        }
        std::ofstream(work / "ALL", std::ios::binary) << all_bytes;
        // The leading quote closes the one opened before the program path. The literal holds two
        // backslashes, which the shell reduces to one, so morva receives \ARC; the archive is then
        // found as ARC.MRV in the work directory. The quoted pattern reaches morva unexpanded.
        const std::string add = "' a \\\\ARC '*.*' > /dev/null";
        // With -f a missing archive is no error, which matters in the first round because a failed
        // preparation step would end the benchmark.
        const std::string rm_arc = "rm -f '" + w + "/ARC.MRV'";
        const std::string in_c = "cd '" + w + "/C' && ";
        std::vector<Row> rows;
        const double a1 = best_of(rounds, rm_arc, in_c + one + "'" + morva + add);
        const double an = best_of(rounds, rm_arc, in_c + many + "'" + morva + add);
        // Read after the last threaded run; both rows show this one size.
        const uint64_t archive = fs::file_size(work / "ARC.MRV");
        rows.push_back({"morva a, 1 thread", archive, a1});
        rows.push_back({"morva a, " + std::to_string(all) + " threads", archive, an});
        // Extraction starts from an empty directory in each round, so no round has to deal with
        // files left by the one before.
        const std::string fresh_out = "rm -rf '" + w + "/OUT' && mkdir '" + w + "/OUT'";
        const std::string in_w = "cd '" + w + "' && ";
        const double t1 = best_of(rounds, "", in_w + one + "'" + morva + "' t ARC > /dev/null");
        const double tn = best_of(rounds, "", in_w + many + "'" + morva + "' t ARC > /dev/null");
        const double e1 = best_of(rounds, fresh_out, in_w + one + "'" + morva + "' e ARC -dOUT > /dev/null");
        const double en = best_of(rounds, fresh_out, in_w + many + "'" + morva + "' e ARC -dOUT > /dev/null");
        // OUT now holds the output of the last threaded extraction, which is compared with the
        // input still in memory. A missing file reads as empty and so differs from any file with
        // content. On a difference the program stops before printing the table and keeps the work
        // directory for inspection.
        for (const auto& [name, bytes] : files) {
            std::ifstream in(work / "OUT" / name, std::ios::binary);
            if (std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) != bytes) {
                std::fprintf(stderr, "round trip differs: %s\n", name.c_str());
                return 1;
            }
        }
        rows.push_back({"morva t, 1 thread", 0, t1});
        rows.push_back({"morva t, " + std::to_string(all) + " threads", 0, tn});
        rows.push_back({"morva e, 1 thread", 0, e1});
        rows.push_back({"morva e, " + std::to_string(all) + " threads", 0, en});
        // Zero means that the peer was not found; the ratios below are printed only for times
        // above zero.
        double ld = 0, ld_d = 0, pz = 0;
        if (have("libdeflate-gzip")) {
            // The redirection truncates the output file, so no cleaning is needed between rounds.
            // The compressed file has to remain, as the decompression below reads it.
            ld = best_of(rounds, "", "libdeflate-gzip -6 -c '" + w + "/ALL' > '" + w + "/ALL.gz'");
            rows.push_back({"libdeflate-gzip -6 (concatenated)", fs::file_size(work / "ALL.gz"), ld});
            ld_d = best_of(rounds, "", "libdeflate-gunzip -c '" + w + "/ALL.gz' > '" + w + "/ALL.out'");
            rows.push_back({"libdeflate-gunzip into a file", 0, ld_d});
        }
        if (have("pigz")) {
            pz = best_of(rounds, "", "pigz -6 -c '" + w + "/ALL' > '" + w + "/ALL.pz'");
            rows.push_back({"pigz -6 (concatenated), " + std::to_string(all) + " threads", fs::file_size(work / "ALL.pz"),
                            pz});
        }
        print_rows("five files", original, rows);
        const std::string n = std::to_string(all) + " threads";
        // Both libdeflate times are set in the same branch, so testing one covers the other.
        if (ld > 0) {
            print_ratio("morva a / libdeflate-gzip -6, 1 thread", a1, ld);
            print_ratio("morva a / libdeflate-gzip -6, " + n, an, ld);
            print_ratio("morva e / libdeflate-gunzip, 1 thread", e1, ld_d);
            print_ratio("morva e / libdeflate-gunzip, " + n, en, ld_d);
        }
        if (pz > 0) print_ratio("morva a / pigz -6, " + n, an, pz);
        // These last three compare morva with itself: with 8 threads, perfect scaling would print
        // about 0.12x or 0.13x.
        print_ratio("morva a, " + n + " / 1 thread", an, a1);
        print_ratio("morva t, " + n + " / 1 thread", tn, t1);
        print_ratio("morva e, " + n + " / 1 thread", en, e1);
    }

    // 150 headers: morva against the ZIP peers.
    {
        const Files files = headers_dir.empty() ? headers() : files_of(headers_dir);
        fs::create_directories(work / "H");
        uint64_t original = 0;
        for (const auto& [name, bytes] : files) {
            std::ofstream(work / "H" / name, std::ios::binary) << bytes;
            original += bytes.size();
        }
        const std::string in_h = "cd '" + w + "/H' && ";
        const std::string add = "' a \\\\HDR '*.*' > /dev/null";
        // One command clears all three archives, so every round of each tool creates its archive
        // anew instead of updating an existing one.
        const std::string rm_all = "rm -f '" + w + "/HDR.MRV' '" + w + "/Z.zip' '" + w + "/S.zip'";
        std::vector<Row> rows;
        const double a1 = best_of(rounds, rm_all, in_h + one + "'" + morva + add);
        const double an = best_of(rounds, rm_all, in_h + many + "'" + morva + add);
        // The size must be taken here: the preparation step of the peers below deletes this
        // archive too.
        const uint64_t archive = fs::file_size(work / "HDR.MRV");
        rows.push_back({"morva a, 1 thread", archive, a1});
        rows.push_back({"morva a, " + std::to_string(all) + " threads", archive, an});
        double zp = 0, sz = 0;
        if (have("zip")) {
            // The star is outside the quotes, so the shell expands it to the file names in H,
            // unlike the quoted pattern given to morva.
            zp = best_of(rounds, rm_all, in_h + "zip -q -6 '" + w + "/Z.zip' *");
            rows.push_back({"zip -6", fs::file_size(work / "Z.zip"), zp});
        }
        if (have("7zz")) {
            sz = best_of(rounds, rm_all, in_h + "7zz a -bd -bso0 -tzip -mx=5 '" + w + "/S.zip' * > /dev/null");
            rows.push_back({"7zz a -tzip -mx=5", fs::file_size(work / "S.zip"), sz});
        }
        print_rows("150 headers", original, rows);
        const std::string n = std::to_string(all) + " threads";
        if (zp > 0) {
            print_ratio("morva a / zip -6, 1 thread", a1, zp);
            print_ratio("morva a / zip -6, " + n, an, zp);
        }
        if (sz > 0) {
            print_ratio("morva a / 7zz -tzip -mx=5, 1 thread", a1, sz);
            print_ratio("morva a / 7zz -tzip -mx=5, " + n, an, sz);
        }
        print_ratio("morva a, " + n + " / 1 thread", an, a1);
    }
    fs::remove_all(work);
    return 0;
}
