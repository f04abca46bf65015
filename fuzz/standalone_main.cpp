// Runs a fuzz target without libFuzzer: every file named on the command line is fed
// once, then -runs=N pseudo-random inputs (default 1000) of up to -max_len bytes.
// Random inputs are mutations of the given files when there are any, so a smoke run
// still reaches past the first format checks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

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
        } else {
            std::ifstream in(a, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            seeds.push_back(std::move(bytes));
        }
    }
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
    std::printf("standalone fuzz: %ld runs, seed %lu, no finding\n", runs, seed);
    return 0;
}
