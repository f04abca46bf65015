// Wall-clock time of `unkavro -t` on archives of many shrunk, reduced or imploded
// members (a deterministic corpus cut into members), with ARCHIVERS_THREADS=1 and
// with every thread, beside the fastest of `unzip -t` and `7zz t` on the same
// archive in the same run. Each figure is the best of five runs; a ratio is our
// time over the peer's (below 1: we are faster). Reduced members have no peer that
// tests them, so only the serial/threaded ratio is shown for them.
//   unkavro_bench [MEGABYTES] [MEMBERS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/threads.h"
#include "fixtures.h"
#include "zip_writer.h"

namespace {

bool have_tool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Best wall-clock seconds of five runs of a shell command; negative when it fails.
double time_command(const std::string& cmd) {
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) return -1;
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
        best = std::min(best, t.count());
    }
    return best;
}

double ratio(double ours, double theirs) { return ours > 0 && theirs > 0 ? ours / theirs : 0.0; }

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 48;
    const size_t members = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 48;
    char tmpl[] = "/tmp/unkavro_bench_XXXXXX";
    const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    const bool unzip = have_tool("unzip");
    const bool sevenzip = have_tool("7zz");
    const unsigned threads = common::thread_count();
    const std::string unkavro = std::string("'") + UNKAVRO_PATH + "'";
    const std::string in_dir = "cd '" + dir + "' && ";

    struct Family {
        const char* label;
        uint16_t method;
        bool peers;
    };
    const Family families[] = {{"shrunk", 1, true}, {"reduced", 2, false}, {"imploded", 6, true}};
    std::printf("unkavro -t, %zu MB in %zu members per archive, %u threads (ARCHIVERS_THREADS or all processors)\n",
                megabytes, members, threads);
    std::printf("%-9s %9s %9s %9s %9s | %10s %10s %10s\n", "method", "1 thread", "threads", "unzip", "7zz",
                "threads/1", "1/peer", "threads/peer");
    for (const Family& fam : families) {
        // Members of the corpus, each a cut of its own size, named apart.
        std::vector<zipfix::Fixture> all;
        const size_t per_member = std::max<size_t>((megabytes << 20) / members, 4096);
        for (size_t i = 0; all.size() < members; ++i) {
            std::vector<zipfix::Fixture> part = zipfix::corpus_fixtures(fam.method, per_member * 3 + i * 977);
            for (zipfix::Fixture& f : part) {
                if (all.size() == members) break;
                char member_name[16];
                std::snprintf(member_name, sizeof member_name, "M%zu.DAT", all.size());
                f.name = member_name;
                all.push_back(std::move(f));
            }
        }
        char archive_name[16];
        std::snprintf(archive_name, sizeof archive_name, "%.3s.ZIP", fam.label);
        const std::string name = archive_name;
        zipfix::save_file(dir + "/" + name, zipfix::write_zip(zipfix::to_members(all)));

        const double serial = time_command(in_dir + "ARCHIVERS_THREADS=1 " + unkavro + " -t " + name);
        const double threaded =
            time_command(in_dir + "ARCHIVERS_THREADS=" + std::to_string(threads) + " " + unkavro + " -t " + name);
        const double t_unzip = fam.peers && unzip ? time_command(in_dir + "unzip -tqq " + name) : -1;
        const double t_7zz = fam.peers && sevenzip ? time_command(in_dir + "7zz t " + name) : -1;
        double peer = -1;
        for (double t : {t_unzip, t_7zz})
            if (t > 0 && (peer < 0 || t < peer)) peer = t;
        std::printf("%-9s %9.3f %9.3f %9.3f %9.3f | %10.2f %10.2f %10.2f\n", fam.label, serial, threaded, t_unzip,
                    t_7zz, ratio(threaded, serial), ratio(serial, peer), ratio(threaded, peer));
    }
    std::printf("seconds (best of 5, wall clock; -1: not run); ratios are our time over the other's.\n");
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
