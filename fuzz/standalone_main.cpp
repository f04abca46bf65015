// Runs a fuzz target without libFuzzer: every file named on the command line, and
// every file in a directory named there (a corpus, as libFuzzer takes it), is fed
// once, then -runs=N pseudo-random inputs (default 1000) of up to -max_len bytes.
// Random inputs are mutations of the given files when there are any, so a smoke run
// still reaches past the first format checks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Reads a seed file, or the files of a seed directory in name order. A seed that
// cannot be read is an error: a smoke run must not pass on random bytes alone.
bool add_seeds(const std::filesystem::path& path, std::vector<std::vector<uint8_t>>& seeds) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(path, error))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            if (!add_seeds(file, seeds)) return false;
        return !files.empty();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 1000;
    unsigned long seed = 1;
    size_t max_len = 65536;
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "-runs=", 6) == 0) {
            runs = std::strtol(a + 6, nullptr, 10);
        } else if (std::strncmp(a, "-seed=", 6) == 0) {
            seed = std::strtoul(a + 6, nullptr, 10);
        } else if (std::strncmp(a, "-max_len=", 9) == 0) {
            max_len = std::strtoul(a + 9, nullptr, 10);
        } else if (a[0] == '-') {
            continue;  // other libFuzzer flags mean nothing here
        } else if (!add_seeds(a, seeds)) {
            std::fprintf(stderr, "standalone fuzz: no seed input at %s\n", a);
            return 1;
        }
    }
    for (const std::vector<uint8_t>& bytes : seeds) LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    std::mt19937_64 rng(seed);
    std::vector<uint8_t> buf;
    for (long r = 0; r < runs; ++r) {
        if (!seeds.empty() && (rng() & 3) != 0) {
            buf = seeds[rng() % seeds.size()];
            size_t flips = 1 + rng() % 8;
            for (size_t f = 0; f < flips && !buf.empty(); ++f)
                buf[rng() % buf.size()] = static_cast<uint8_t>(rng());
            if ((rng() & 7) == 0 && !buf.empty()) buf.resize(rng() % buf.size());
        } else {
            size_t len = static_cast<size_t>(rng() % (max_len < 4096 ? max_len + 1 : 4097));
            buf.resize(len);
            for (auto& b : buf) b = static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("standalone fuzz: %zu seed inputs, %ld runs, seed %lu, no finding\n", seeds.size(), runs, seed);
    return 0;
}
