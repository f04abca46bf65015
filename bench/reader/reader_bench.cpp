// Reading every entry of an archive through the library (open_file, then each
// entry through a sink, its checksum checked) against the program's own test
// command on the same archive in the same run: `unkavro -t` for ZIP archives of
// shrunk, reduced and imploded members, `morva t` for MRV archives at three
// compression indexes, and `arc t` for BRENK's ARC archive (BRENK has no test
// command). The library is timed on one thread and with the entries spread over
// every thread; the programs with ARCHIVERS_THREADS=1 and with every thread.
// Each figure is the best of five runs; a ratio is the library's time over the
// program's (below 1: the library is faster).
//   reader_bench [MEGABYTES]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_corpus.h"
#include "common/threads.h"
#include "fixtures.h"
#include "reader/dosarchivers.h"
#include "zip_writer.h"

namespace {

template <class F>
double best_of_five(F&& run) {
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!run()) return -1;
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
        best = std::min(best, t.count());
    }
    return best;
}

double time_command(const std::string& cmd) {
    return best_of_five([&] { return std::system((cmd + " >/dev/null 2>&1 </dev/null").c_str()) == 0; });
}

// Opens the archive and reads every entry, on `threads` threads.
double time_library(const std::string& path, unsigned threads) {
    return best_of_five([&] {
        const dosarchivers::Archive archive = dosarchivers::Archive::open_file(path);
        if (!archive.ok()) return false;
        std::atomic<size_t> next{0};
        std::atomic<bool> good{true};
        const auto work = [&] {
            for (size_t i; (i = next++) < archive.entries().size();) {
                if (archive.read(i, [](const uint8_t*, size_t) { return true; }) != dosarchivers::Error::none) {
                    good = false;
                }
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (std::thread& t : pool) t.join();
        return good.load();
    });
}

double ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; }

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 24;
    const size_t members = 24;
    char tmpl[] = "/tmp/reader_bench_XXXXXX";
    const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    const std::string in_dir = "cd '" + dir + "' && ";
    const unsigned threads = common::thread_count();
    const std::string each = "ARCHIVERS_THREADS=" + std::to_string(threads) + " ";

    struct Row {
        std::string label, archive, test;  // test: the program's command, without the thread setting
    };
    std::vector<Row> rows;
    // ZIP: the corpus cut into members of each old method.
    struct Family {
        const char* label;
        const char* archive;
        uint16_t method;
    };
    const Family families[] = {{"shrunk", "SHR.ZIP", 1}, {"reduced", "RED.ZIP", 2}, {"imploded", "IMP.ZIP", 6}};
    for (const auto& [label, archive, method] : families) {
        std::vector<zipfix::Fixture> all;
        const size_t per_member = std::max<size_t>((megabytes << 20) / members, 4096);
        for (size_t i = 0; all.size() < members; ++i) {
            for (zipfix::Fixture& f : zipfix::corpus_fixtures(method, per_member * 3 + i * 977)) {
                if (all.size() == members) break;
                char member_name[16];
                std::snprintf(member_name, sizeof member_name, "M%zu.DAT", all.size());
                f.name = member_name;
                all.push_back(std::move(f));
            }
        }
        const std::string name = archive;
        zipfix::save_file(dir + "/" + name, zipfix::write_zip(zipfix::to_members(all)));
        rows.push_back({std::string("zip ") + label, name, std::string("'") + UNKAVRO_PATH + "' -t " + name});
    }
    // MRV and ARC: the engine benchmark's corpus as files, repeated to the size.
    std::system(("mkdir -p '" + dir + "/src'").c_str());
    const std::vector<CorpusPart> corpus = make_corpus();
    size_t written = 0;
    for (size_t k = 0; written < (megabytes << 20); ++k) {
        const CorpusPart& part = corpus[k % corpus.size()];
        char file[32];
        std::snprintf(file, sizeof file, "/src/F%zu.DAT", k);
        zipfix::save_file(dir + file, part.bytes);
        written += part.bytes.size();
        if (k > 500) break;
    }
    const std::pair<const char*, const char*> indexes[] = {{"-c1", "M1.MRV"}, {"-c300", "M300.MRV"}, {"-c9999", "M9999.MRV"}};
    for (const auto& [index, archive] : indexes) {
        const std::string name = archive;
        if (std::system((in_dir + "'" + MORVA_PATH + "' a " + name + " " + index + " 'src\\*.*' >/dev/null").c_str()) != 0) {
            std::fprintf(stderr, "reader_bench: morva a failed\n");
        }
        rows.push_back({std::string("mrv ") + index, name, std::string("'") + MORVA_PATH + "' t " + name});
    }
    if (std::system((in_dir + "'" + BRENK_PATH + "' a B.ARC 'src\\*.*' >/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "reader_bench: brenk a failed\n");
    }
    const bool arc = std::system("command -v arc >/dev/null 2>&1") == 0;
    rows.push_back({"arc (brenk)", "B.ARC", arc ? "arc t B.ARC" : ""});

    std::printf("reading every entry, %zu MB per archive, %u threads (ARCHIVERS_THREADS or all processors)\n",
                megabytes, threads);
    std::printf("%-13s %9s %9s %9s %9s | %9s %9s\n", "archive", "lib 1", "lib all", "test 1", "test all",
                "1/1", "all/all");
    for (const Row& row : rows) {
        const std::string path = dir + "/" + row.archive;
        const double lib1 = time_library(path, 1);
        const double liball = time_library(path, threads);
        const double test1 = row.test.empty() ? -1 : time_command(in_dir + "ARCHIVERS_THREADS=1 " + row.test);
        const double testall = row.test.empty() ? -1 : time_command(in_dir + each + row.test);
        std::printf("%-13s %9.3f %9.3f %9.3f %9.3f | %9.2f %9.2f\n", row.label.c_str(), lib1, liball, test1, testall,
                    ratio(lib1, test1), ratio(liball, testall));
    }
    std::printf("seconds (best of 5, wall clock; -1: not run); ratios are the library's time over the program's.\n");
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
