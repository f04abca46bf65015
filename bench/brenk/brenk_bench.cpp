// Times `brenk a` against `arc a` on the same corpus in the same run, and
// prints times, archive sizes and their ratios; then has arc test brenk's
// archive, so a fast but wrong result cannot pass unnoticed.
//
// The corpus (about 18 MB, deterministic apart from the built programs) is
// English-like text, C-like source, structured binary tables, runs, skewed
// bytes, a little noise and the three programs of this build, split into
// 8.3-named files of different sizes so that every method gets its share.
// Usage: brenk_bench [work directory]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>

#include "common/threads.h"

namespace fs = std::filesystem;

namespace {

// The generators share this one state, so the bytes of a file depend on every draw made before it;
// adding, dropping or moving a generator call changes the random files that follow.
std::uint32_t g_state = 4711;
std::uint32_t next_random() {
    g_state = g_state * 1664525u + 1013904223u;
    // Low bits have the shortest cycles in a generator of this kind, so the lowest eight are
    // dropped, leaving a value from 0 to 16777215.
    return g_state >> 8;
}

std::string text_like(std::size_t count) {
    static const char* words[] = {"the", "archive", "of", "and", "a", "directory", "to", "file", "in",
                                  "compression", "is", "that", "for", "record", "with", "data", "on",
                                  "block", "as", "by", "method", "entry", "was", "program", "disk"};
    std::string out;
    while (out.size() < count) {
        out += words[next_random() % 25];
        const std::uint32_t r = next_random() % 16;
        // Of the 16 draws, 0 ends a sentence, 1 gives a comma and the other 14 a plain space.
        out += r == 0 ? ".\r\n" : r == 1 ? ", " : " ";
    }
    // The loop ends with the first piece that reaches count, so this cut to the exact size can
    // fall inside a word.
    out.resize(count);
    return out;
}

std::string source_like(std::size_t count) {
    static const char* names[] = {"count", "buffer", "length", "index", "value", "result", "offset", "table"};
    std::string out;
    int function = 0;
    while (out.size() < count) {
        out += "static int function_" + std::to_string(function++) + "(int " + names[next_random() % 8] + ") {\r\n";
        // A body has 3 to 14 lines. The function number rises through the file, so signatures
        // differ while the rest of the text repeats closely.
        const int lines = 3 + static_cast<int>(next_random() % 12);
        for (int i = 0; i < lines; ++i) {
            out += "    if (" + std::string(names[next_random() % 8]) + " > " + std::to_string(next_random() % 1000) +
                   ") " + names[next_random() % 8] + " += " + std::to_string(next_random() % 64) + ";\r\n";
        }
        out += "    return " + std::string(names[next_random() % 8]) + ";\r\n}\r\n\r\n";
    }
    out.resize(count);
    return out;
}

// Builds 8-byte records: a 32-bit value that grows by 0 to 299 per record, a 16-bit number from 0
// to 39, and two zero bytes. The shifts fix the byte order as low byte first on any machine; a
// value of 300 is stored as 2C 01 00 00.
std::string binary_table(std::size_t count) {
    std::string out;
    std::uint32_t value = 0;
    while (out.size() < count) {
        value += next_random() % 300;
        const auto small = static_cast<std::uint16_t>(next_random() % 40);
        for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
        out += static_cast<char>(small);
        out += static_cast<char>(small >> 8);
        out.append(2, '\0');
    }
    out.resize(count);
    return out;
}

std::string runs(std::size_t count) {
    std::string out;
    while (out.size() < count) out.append(1 + next_random() % 40, static_cast<char>(next_random()));
    out.resize(count);
    return out;
}

std::string skewed(std::size_t count) {
    std::string out(count, '\0');
    for (char& c : out) {
        unsigned b = 0;
        while (b < 255 && next_random() % 100 < 90) ++b;
        c = static_cast<char>(b);
    }
    return out;
}

std::string noise(std::size_t count) {
    std::string out(count, '\0');
    for (char& c : out) c = static_cast<char>(next_random());
    return out;
}

void write(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // command reads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Measures wall-clock time with the shell's start included. A nonzero status ends the whole
// benchmark, so a time that comes back belongs to a command that succeeded.
double run_timed(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
        std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
        std::exit(1);
    }
    return seconds;
}

// The best of a few runs, each on a fresh archive.
double best_of(int runs, const fs::path& archive, const std::string& command) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        // Removing an archive that does not exist yet is no error, so the first round needs no
        // special case.
        fs::remove(archive);
        best = std::min(best, run_timed(command));
    }
    return best;
}

}  // namespace

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "brenk_bench";
    // Whatever the work directory held is deleted, including a directory named on the command
    // line, so it must not contain anything worth keeping.
    fs::remove_all(work);
    const fs::path corpus = work / "CORPUS";
    fs::create_directories(corpus);

    std::uintmax_t total = 0;
    auto add = [&](const std::string& name, const std::string& bytes) {
        write(corpus / name, bytes);
        total += bytes.size();
    };
    const std::size_t sizes[] = {3000, 9000, 20000, 50000, 70000, 300000, 1200000, 2500000};
    int n = 0;
    for (std::size_t size : sizes) {
        const std::string id = std::to_string(n++);
        add("TEXT" + id + ".TXT", text_like(size));
        add("SRC" + id + ".C", source_like(size));
        add("TABLE" + id + ".DAT", binary_table(size));
        // The last three kinds get a half, a quarter and an eighth of the size: at 20000 that is
        // 10000 bytes of runs, 5000 skewed and 2500 of noise.
        add("RUNS" + id + ".BIN", runs(size / 2));
        add("SKEW" + id + ".BIN", skewed(size / 4));
        add("NOISE" + id + ".BIN", noise(size / 8));
    }
    for (const char* program : {BRENK_EXE, MORVA_EXE, UNKAVRO_EXE}) {
        std::ifstream in(program, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The stem is cut to eight characters to fit an 8.3 name. The programs' first eight
        // characters must differ, or one would overwrite another.
        add(fs::path(program).stem().string().substr(0, 8) + ".EXE", bytes);
    }

    const std::string cd = "cd '" + work.string() + "' && ";
    // The program path is joined in as a string literal, so the macro must expand to one. The
    // single quotes keep the shell from expanding the pattern, which brenk receives as written; in
    // the arc command below, the shell expands the bare star.
    const std::string brenk = cd + "DOS_DRIVE_C='" + work.string() + "' '" BRENK_EXE "' a B.ARC 'CORPUS\\*.*' > /dev/null";
    const std::string serial = cd + "ARCHIVERS_THREADS=1 DOS_DRIVE_C='" + work.string() + "' '" BRENK_EXE
                               "' a S.ARC 'CORPUS\\*.*' > /dev/null";
    const std::string arc = cd + "cd CORPUS && arc a ../A.ARC * > /dev/null";
    const double brenk_time = best_of(3, work / "B.ARC", brenk);
    const double serial_time = best_of(3, work / "S.ARC", serial);
    const double arc_time = best_of(3, work / "A.ARC", arc);
    // file_size throws when the file is missing, so a run that succeeded without leaving its
    // archive stops here.
    const auto brenk_size = fs::file_size(work / "B.ARC");
    const auto arc_size = fs::file_size(work / "A.ARC");

    // Each size adds six files and the programs add three: 8 * 6 + 3 = 51.
    std::printf("corpus: %d files, %ju bytes\n", n * 6 + 3, total);
    std::printf("brenk a: %8.3f s  %10ju bytes  (%u threads)\n", brenk_time, brenk_size, common::thread_count());
    std::printf("brenk a: %8.3f s  (1 thread)\n", serial_time);
    std::printf("arc a:   %8.3f s  %10ju bytes\n", arc_time, arc_size);
    std::printf("time brenk / arc: %.2f (%u threads), %.2f (1 thread)   size brenk / arc: %.3f\n",
                brenk_time / arc_time, common::thread_count(), serial_time / arc_time,
                static_cast<double>(brenk_size) / static_cast<double>(arc_size));
    // Compares the archives byte for byte: the number of threads must not change the output.
    const bool same = read_all(work / "B.ARC") == read_all(work / "S.ARC");
    std::printf("threaded and serial archives: %s\n", same ? "the same" : "DIFFERENT");
    // A pipeline's status is that of its last command, so this tests whether grep found the
    // message, not how arc itself exited.
    const int checked = std::system((cd + "arc t B.ARC | grep -q 'No errors detected'").c_str());
    std::printf("arc t on brenk's archive: %s\n", checked == 0 ? "no errors" : "ERRORS");
    // The exit status reflects only these two checks; a slow result does not fail the run.
    return checked == 0 && same ? 0 : 1;
}
