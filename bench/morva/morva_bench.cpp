// Times `morva a` and `morva e` against `gzip -6` / `gzip -d` and the faster
// `libdeflate-gzip -6` / `libdeflate-gzip -d` on the same generated corpus in the
// same run, and prints sizes, times and their ratios.
//
// The corpus (about 12 MB, deterministic) is English-like text, C-like source,
// structured binary tables and a little noise, split into 8.3-named files.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// All generators draw from this one sequence, so the order in which main builds the files decides
// their bytes: adding or moving one changes the files after it. The fixed seed makes the sequence
// start alike on every run.
uint32_t g_state = 12345;
uint32_t next_random() {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    g_state = g_state * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves results from 0 to 16777215; the lowest bits of such a
    // generator repeat after very short cycles.
    return g_state >> 8;
}

std::string text_like(size_t count) {
    static const char* words[] = {"the", "archive", "of", "and", "a", "directory", "to", "file", "in",
                                  "compression", "is", "that", "for", "record", "with", "data", "on",
                                  "block", "as", "by", "window", "entry", "was", "program", "disk"};
    std::string out;
    while (out.size() < count) {
        // The modulus must match the number of entries in words, now 25, or the index runs past
        // the table or leaves words unused.
        out += words[next_random() % 25];
        uint32_t r = next_random() % 16;
        // Of 16 values, 0 ends a sentence and a line, 1 gives a comma and the other 14 a plain
        // space.
        out += r == 0 ? ".\n" : r == 1 ? ", " : " ";
    }
    // The loop stops at or past count, so the cut makes the size exact and may fall inside a word.
    out.resize(count);
    return out;
}

std::string source_like(size_t count) {
    static const char* names[] = {"count", "buffer", "length", "index", "value", "result", "offset", "table"};
    std::string out;
    int function = 0;
    while (out.size() < count) {
        out += "static int function_" + std::to_string(function++) + "(int " + names[next_random() % 8] + ") {\n";
        // Gives 3 to 14 lines for each function body.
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

// Builds 8-byte records: a slowly rising 32-bit value, a 16-bit value below 40 and two zero bytes.
// With 1000000 bytes that is exactly 125000 records, so the final resize cuts nothing.
std::string binary_table(size_t count) {
    std::string out;
    uint32_t value = 0;
    while (out.size() < count) {
        value += next_random() % 300;
        uint16_t small = static_cast<uint16_t>(next_random() % 40);
        // Copies the value as it lies in memory, so the bytes follow the byte order of the
        // machine.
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

// Runs the command through the shell and returns wall-clock seconds, shell start included. A
// nonzero status ends the whole benchmark with 1, and the work directory then stays on disk.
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

// Adds up the files directly in dir, without descending. The extension is compared with its dot,
// as in ".gz"; an empty one counts every entry.
uint64_t total_size(const fs::path& dir, const std::string& extension = "") {
    uint64_t total = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (extension.empty() || entry.path().extension() == extension) total += entry.file_size();
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    // The commands below change directory before they start this program, so a path given here
    // should be absolute; a relative one would be looked up from the work directories.
    const std::string morva = argc > 1 ? argv[1] : MORVA_EXE;
    const int rounds = 3;
    fs::path work = fs::temp_directory_path() / "morva_bench";
    // A run that ended early leaves its directory behind, so old files are cleared before the
    // corpus is written.
    fs::remove_all(work);
    fs::create_directories(work / "CORPUS");

    // Makes 13 files of 12020000 bytes in all. The contents stay in memory because the round-trip
    // check compares against them.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 5; ++i) files.push_back({"TEXT" + std::to_string(i) + ".TXT", text_like(1000000)});
    for (int i = 0; i < 4; ++i) files.push_back({"SRC" + std::to_string(i) + ".C", source_like(1000000)});
    for (int i = 0; i < 2; ++i) files.push_back({"TABLE" + std::to_string(i) + ".BIN", binary_table(1000000)});
    files.push_back({"NOISE.BIN", noise(1000000)});
    files.push_back({"SMALL.TXT", text_like(20000)});
    uint64_t original = 0;
    for (const auto& [name, bytes] : files) {
        // The temporary stream closes at the end of the statement, so the file is flushed before
        // any command reads it.
        std::ofstream(work / "CORPUS" / name, std::ios::binary) << bytes;
        original += bytes.size();
    }

    const std::string w = work.string();
    // The trailing space makes this a shell assignment prefix, which holds just for the command
    // written right after it.
    const std::string env = "DOS_DRIVE_C='" + w + "' ";
    // The libdeflate measurements are optional: without the tool its runs and its output lines are
    // skipped.
    const bool have_libdeflate = std::system("command -v libdeflate-gzip > /dev/null 2>&1") == 0;
    // The start values lie far above any expected time, so the first round replaces them and
    // std::min then keeps the best round.
    double morva_add = 1e9, morva_extract = 1e9, gzip_compress = 1e9, gzip_decompress = 1e9;
    double ld_compress = 1e9, ld_decompress = 1e9;
    uint64_t archive_size = 0, gzip_size = 0, ld_size = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round starts without an archive and with fresh copies, so every round does the same
        // work. The copy targets must be gone first, since fs::copy fails on files that already
        // exist.
        fs::remove(work / "ARC.MRV");
        fs::remove_all(work / "OUT");
        fs::remove_all(work / "GZ");
        fs::create_directories(work / "OUT");
        fs::copy(work / "CORPUS", work / "GZ");
        fs::remove_all(work / "LD");
        fs::copy(work / "CORPUS", work / "LD");

        // The four backslashes in the literal are two for the shell, which passes on one: \ARC.
        // The quotes around *.* keep the shell from expanding it.
        morva_add = std::min(morva_add, run_timed("cd '" + w + "/CORPUS' && " + env + "'" + morva +
                                                  "' a \\\\ARC '*.*' > /dev/null"));
        // Runs from the work directory, so that -dOUT names the OUT directory made above.
        morva_extract = std::min(morva_extract, run_timed("cd '" + w + "' && " + env + "'" + morva +
                                                          "' e ARC -dOUT > /dev/null"));
        gzip_compress = std::min(gzip_compress, run_timed("gzip -6 '" + w + "'/GZ/*"));
        // gzip replaces each file by its .gz form and gzip -d turns it back, so the size has to be
        // taken between the two runs.
        gzip_size = total_size(work / "GZ", ".gz");
        gzip_decompress = std::min(gzip_decompress, run_timed("gzip -d '" + w + "'/GZ/*.gz"));
        if (have_libdeflate) {
            ld_compress = std::min(ld_compress, run_timed("libdeflate-gzip -6 '" + w + "'/LD/*"));
            ld_size = total_size(work / "LD", ".gz");
            ld_decompress = std::min(ld_decompress, run_timed("libdeflate-gzip -d '" + w + "'/LD/*.gz"));
        }
        archive_size = fs::file_size(work / "ARC.MRV");
        // Only the morva output is checked. A file that was not extracted reads as empty and
        // therefore differs, as no corpus file is empty.
        for (const auto& [name, bytes] : files) {
            std::ifstream in(work / "OUT" / name, std::ios::binary);
            std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (back != bytes) {
                std::fprintf(stderr, "round trip differs: %s\n", name.c_str());
                return 1;
            }
        }
    }

    std::printf("corpus: %zu files, %llu bytes (best of %d rounds)\n", files.size(),
                static_cast<unsigned long long>(original), rounds);
    std::printf("%-22s %12s %10s %10s\n", "", "bytes", "ratio", "seconds");
    std::printf("%-22s %12llu %9.3f%% %10.3f\n", "morva a", static_cast<unsigned long long>(archive_size),
                100.0 * archive_size / original, morva_add);
    std::printf("%-22s %12llu %9.3f%% %10.3f\n", "gzip -6", static_cast<unsigned long long>(gzip_size),
                100.0 * gzip_size / original, gzip_compress);
    if (have_libdeflate)
        std::printf("%-22s %12llu %9.3f%% %10.3f\n", "libdeflate-gzip -6", static_cast<unsigned long long>(ld_size),
                    100.0 * ld_size / original, ld_compress);
    std::printf("%-22s %12s %10s %10.3f\n", "morva e", "", "", morva_extract);
    std::printf("%-22s %12s %10s %10.3f\n", "gzip -d", "", "", gzip_decompress);
    if (have_libdeflate) std::printf("%-22s %12s %10s %10.3f\n", "libdeflate-gzip -d", "", "", ld_decompress);
    // In these quotients a value below 1 means that morva is smaller or faster.
    std::printf("size  morva/gzip:          %.3f\n", static_cast<double>(archive_size) / gzip_size);
    std::printf("time  morva a / gzip -6: %.3f\n", morva_add / gzip_compress);
    std::printf("time  morva e / gzip -d: %.3f\n", morva_extract / gzip_decompress);
    if (have_libdeflate) {
        std::printf("size  morva/libdeflate:          %.3f\n", static_cast<double>(archive_size) / ld_size);
        std::printf("time  morva a / libdeflate -6:   %.3f\n", morva_add / ld_compress);
        std::printf("time  morva e / libdeflate -d:   %.3f\n", morva_extract / ld_decompress);
    }
    fs::remove_all(work);
    return 0;
}
