// Times the three methods against unzip and 7zz on the same archives in the same
// run: a deterministic corpus (text and binary records, 12 MB by default) packed
// as shrunk, reduced and imploded members by the fixture writer. Our methods run
// through the library over an in-memory stream with a CRC-32 check; when the
// unkavro program is built, its test run (-t) is timed too. Every figure is the
// best of several runs, in MB/s of uncompressed data; ratios are peer time over
// our time (above 1: we are faster). Test runs (-t, t) and extraction to files
// are timed separately; the programs run in the archive's directory, as DOS
// names are relative there.
//   methods_bench [MEGABYTES]
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "fixtures.h"
#include "unkavro/methods/member_io.h"
#include "zip_writer.h"

namespace {

// Feeds a decoder from a vector and keeps only a running CRC of what comes out, so neither file
// access nor output storage enters the timing. The vector is held by reference and must outlive
// the stream.
class BenchStream : public unkavro::MemberStream {
public:
    explicit BenchStream(const std::vector<uint8_t>& input) : input_(input) {}
    void announce(unkavro::MemberAction) override {}
    // Rewinds to the start of the vector. Until this is called nothing is left to read, and
    // compressed_size must not exceed the vector's length, as fill_input copies without looking at
    // that length.
    void start_input(uint32_t compressed_size) override {
        left_ = compressed_size;
        next_ = 0;
    }
    bool input_remains() const override { return left_ != 0; }
    uint16_t fill_input() override {
        // Takes a full staging buffer or whatever is left, whichever is smaller; the result has to
        // fit in 16 bits. With nothing left it is 0, and the staging area is marked empty.
        const uint16_t n = static_cast<uint16_t>(left_ < unkavro::STAGING_SIZE ? left_ : unkavro::STAGING_SIZE);
        std::memcpy(staging_.data, input_.data() + next_, n);
        next_ += n;
        left_ -= n;
        staging_.count = n;
        // The read position goes back to the start because the new bytes overwrite the old ones.
        staging_.pos = 0;
        return n;
    }
    void put_output(const uint8_t* bytes, uint32_t count) override { crc = common::crc32_update(crc, bytes, count); }
    void flush_output() override {}
    void report_bad_data(bool) override {}
    // Holds the raw register, starting from all ones; the reader of this field has to invert it to
    // get the usual CRC-32 value.
    uint32_t crc = 0xFFFFFFFFu;

private:
    const std::vector<uint8_t>& input_;
    size_t left_ = 0;
    size_t next_ = 0;
};

// Adds user and system time of this process and of the children it has waited for. The library and
// the external programs are thus measured alike, and a program with several threads is charged for
// the work of all of them, not for elapsed time.
double cpu_seconds() {
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return sec(self.ru_utime) + sec(self.ru_stime) + sec(children.ru_utime) + sec(children.ru_stime);
}

double seconds(const std::function<void()>& f) {
    const double t0 = cpu_seconds();
    f();
    return cpu_seconds() - t0;
}

// Keeps the smallest time, as other activity on the machine can only add to a run.
double best_of(int32_t runs, const std::function<void()>& f) {
    double best = 1e30;
    for (int32_t i = 0; i < runs; ++i) best = std::min(best, seconds(f));
    return best;
}

bool have_tool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Times a shell command; negative when it fails.
double time_command(const std::string& cmd) {
    bool ok = true;
    // After the first failure the && skips the command in the remaining rounds, whose near-zero
    // times do not matter because -1 is returned.
    const double t = best_of(5, [&] { ok = ok && std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; });
    return ok ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 12;
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/methods_bench_XXXXXX";
    const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    const bool unzip = have_tool("unzip");
    const bool sevenzip = have_tool("7zz");

    struct Family {
        const char* label;
        uint16_t method;
        // Says whether unzip and 7zz are timed on this method; if false, their columns show 0.0.
        bool peers;
    };
    const Family families[] = {{"shrunk", 1, true}, {"reduced", 2, false}, {"imploded", 6, true}};
    std::printf("corpus: %zu MB per method, archives in %s\n", megabytes, dir.c_str());
    std::printf("%-9s %-7s %9s %9s %9s %9s | %10s %10s %13s\n", "method", "run", "library", "unkavro", "unzip", "7zz",
                "unzip/lib", "7zz/lib", "peer/unkavro");
    for (const Family& fam : families) {
        // The shift counts in units of 1048576 bytes, while mb below counts in millions, so a
        // request for 12 comes to about 12.6 in the rates.
        const std::vector<zipfix::Fixture> fixtures = zipfix::corpus_fixtures(fam.method, megabytes << 20);
        // The first three letters of the label name the archive, for example shr.ZIP, so labels
        // must differ in them.
        const std::string name = std::string(fam.label).substr(0, 3) + ".ZIP";
        zipfix::save_file(dir + "/" + name, zipfix::write_zip(zipfix::to_members(fixtures)));
        const std::string in_dir = "cd '" + dir + "' && ";
        double mb = 0;
        for (const auto& f : fixtures) mb += static_cast<double>(f.original.size()) / 1e6;

        std::vector<uint32_t> expected_crc;
        // The member is built only for the CRC of the original bytes. Doing this ahead of the
        // timed section keeps its cost out of the library's figure.
        for (const auto& f : fixtures) expected_crc.push_back(zipfix::make_member(f.name, 0, 0, f.original, {}).crc);
        bool crc_ok = true;
        const double ours = best_of(7, [&] {
            for (size_t i = 0; i < fixtures.size(); ++i) {
                const zipfix::Fixture& f = fixtures[i];
                BenchStream s(f.compressed);
                const unkavro::MethodParams p{f.method, f.flags, static_cast<uint32_t>(f.compressed.size()),
                                              static_cast<uint32_t>(f.original.size())};
                // Method 1 is shrunk, 2 to 5 are reduced, and the families above leave only 6,
                // imploded, for the last branch.
                if (f.method == 1) {
                    unkavro::unshrink(s, p);
                } else if (f.method <= 5) {
                    unkavro::unreduce(s, p);
                } else {
                    unkavro::explode(s, p);
                }
                // The flag stays false after one mismatch in any round, and every row of this
                // family then carries the warning.
                crc_ok = crc_ok && ~s.crc == expected_crc[i];
            }
        });
        // A time of -1 stands for a run that failed or was skipped. Both helpers turn it into 0.0,
        // which also avoids dividing by zero.
        auto rate = [&](double t) { return t > 0 ? mb / t : 0.0; };
        auto ratio = [&](double t, double ref) { return t > 0 && ref > 0 ? t / ref : 0.0; };
        auto row = [&](const char* run, double lib, double t_unkavro, double t_unzip, double t_7zz) {
            // Picks the smaller positive time: with 0.30 and -1 it is 0.30. If neither peer ran it
            // stays -1 and the ratio prints as 0.00.
            double fastest_peer = -1;
            for (double t : {t_unzip, t_7zz})
                if (t > 0 && (fastest_peer < 0 || t < fastest_peer)) fastest_peer = t;
            std::printf("%-9s %-7s %9.1f %9.1f %9.1f %9.1f | %10.2f %10.2f %13.2f%s\n", fam.label, run, rate(lib),
                        rate(t_unkavro), rate(t_unzip), rate(t_7zz), ratio(t_unzip, lib), ratio(t_7zz, lib),
                        ratio(fastest_peer, t_unkavro), crc_ok ? "" : "  CRC MISMATCH");
        };
#ifdef UNKAVRO_PATH
        const std::string unkavro = std::string("'") + UNKAVRO_PATH + "'";
        const double test_unkavro = time_command(in_dir + unkavro + " -t " + name);
        const double extract_unkavro =
            time_command(in_dir + "rm -rf out && mkdir out && " + unkavro + " -o " + name + " out/");
#else
        const double test_unkavro = -1;
        const double extract_unkavro = -1;
#endif
        const bool unzip_here = fam.peers && unzip;
        const bool sevenzip_here = fam.peers && sevenzip;
        row("test", ours, test_unkavro, unzip_here ? time_command(in_dir + "unzip -tqq " + name) : -1,
            sevenzip_here ? time_command(in_dir + "7zz t " + name) : -1);
        // The library has no extraction to files in this benchmark, so its column and the two
        // ratios against it print as zero.
        row("extract", -1, extract_unkavro,
            unzip_here ? time_command(in_dir + "rm -rf out && unzip -oqq " + name + " -d out") : -1,
            sevenzip_here ? time_command(in_dir + "rm -rf out && 7zz x -y -oout " + name) : -1);
    }
    std::printf("MB/s of uncompressed data (0: not run); ratios are the other's time over ours.\n");
    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
