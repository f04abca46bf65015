// One compression and one expansion of the benchmark corpus (or the first N bytes of each of its parts) at
// a given search depth, for profilers such as callgrind that want a single short run.
// Prints the packed size and a 64-bit FNV-1a of the stream, so that two builds can be
// checked for identical output on more data than the tests hold.
//
//   engine_profile [depth [byte limit per part [c|e|ce]]]
//   engine_profile depth @file     the file's bytes instead of the corpus
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "morva/engine/engine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Working memory for the engine plus one output block. There is no input block, because refill
// hands over the packed stream where it lies.
struct Areas {
    alignas(16) uint8_t token[morva::COMPRESS_TOKEN_AREA];
    alignas(16) uint8_t hash[morva::COMPRESS_HASH_AREA];
    alignas(16) uint8_t window[morva::COMPRESS_WINDOW_AREA];
    alignas(16) uint8_t chain[morva::COMPRESS_CHAIN_AREA];
    alignas(16) uint8_t table[morva::EXPAND_TABLE_AREA];
    alignas(16) uint8_t expand_window[morva::EXPAND_WINDOW_AREA];
    alignas(16) uint8_t out_block[24576];
};

Areas* areas;
const Bytes* source;
size_t source_pos;
Bytes* packed;
morva::OutputWindow out_window;
const Bytes* stream;
morva::InputWindow in_window;
// Tells refill that the stream has already been handed over. It must be cleared before each
// expansion, or the engine would get no input.
bool stream_given;
Bytes* expanded;

uint16_t read_source(uint8_t* buffer, uint16_t count) {
    size_t n = std::min<size_t>(count, source->size() - source_pos);
    std::memcpy(buffer, source->data() + source_pos, n);
    source_pos += n;
    return static_cast<uint16_t>(n);
}
uint16_t block_full() {
    // Takes only the bytes up to write_ptr; main appends what remains in the block after
    // compression.
    packed->insert(packed->end(), areas->out_block, out_window.write_ptr);
    out_window.write_ptr = areas->out_block;
    return 0;
}
uint16_t progress(uint32_t, uint32_t) { return 0; }
// The whole stream in one piece.
uint16_t refill() {
    // A second request means that the input is used up: the window stays unchanged, and no byte is
    // delivered twice.
    if (stream_given) return 0;
    stream_given = true;
    in_window.read_ptr = stream->data();
    in_window.end_ptr = stream->data() + stream->size();
    return 0;
}
uint16_t write_output(const uint8_t* bytes, uint16_t count) {
    // Appending lets the output grow to any length, so a result that is too long shows up in
    // main's comparison.
    expanded->insert(expanded->end(), bytes, bytes + count);
    return 0;
}

uint64_t fnv1a(const Bytes& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    // The XOR comes before the multiplication, which is what sets FNV-1a apart from FNV-1; the
    // product wraps modulo 2^64. Swapping the steps would make hashes incomparable with earlier
    // runs.
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    // The depth is cut to 16 bits, so 65836 would run as 300. Text that isn't a number gives 0.
    const uint16_t depth = static_cast<uint16_t>(argc > 1 ? std::atoi(argv[1]) : 300);
    // 0 stands for no limit, and it is also the value when the second argument names a file.
    const size_t limit = argc > 2 && argv[2][0] != '@' ? std::strtoull(argv[2], nullptr, 10) : 0;
    // Only the presence of the letters counts. Compression runs in every mode, since expansion
    // needs its stream; without an e the program stops after it.
    const std::string mode = argc > 3 ? argv[3] : "ce";

    areas = new Areas();
    uint8_t* c_areas[4] = {areas->token, areas->hash, areas->window, areas->chain};
    uint8_t* e_areas[2] = {areas->table, areas->expand_window};
    morva::set_compress_areas(c_areas);
    morva::set_expand_areas(e_areas);

    Bytes all;
    if (argc > 2 && argv[2][0] == '@') {
        std::FILE* f = std::fopen(argv[2] + 1, "rb");
        if (f == nullptr) {
            std::perror(argv[2] + 1);
            return 1;
        }
        uint8_t buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) all.insert(all.end(), buffer, buffer + got);
        std::fclose(f);
    } else {
        for (const CorpusPart& part : make_corpus()) {
            // The limit applies to each part separately: 1000 gives 5000 bytes from the five
            // parts, so a short run still covers every kind of data.
            size_t n = limit != 0 && limit < part.bytes.size() ? limit : part.bytes.size();
            all.insert(all.end(), part.bytes.begin(), part.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }

    Bytes out;
    out.reserve(all.size() + all.size() / 8 + 64);
    // source_pos isn't set here: as a global it starts at zero, and this program compresses just
    // once. A second compression would have to reset it.
    source = &all;
    packed = &out;
    out_window = morva::OutputWindow{areas->out_block, areas->out_block + sizeof areas->out_block, block_full};
    morva::CompressParams params{1, depth, &out_window, read_source, progress};
    // Started after the corpus is built and the output reserved, so neither is part of the
    // compression time.
    auto started = std::chrono::steady_clock::now();
    morva::compress_stream(&params);
    out.insert(out.end(), areas->out_block, out_window.write_ptr);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("depth %u: %zu -> %zu bytes, stream fnv1a %016llx, %.3f s\n", depth, all.size(), out.size(),
                static_cast<unsigned long long>(fnv1a(out)), took.count());

    if (mode.find('e') == std::string::npos) return 0;
    // Without a c the expansion runs five times, so that it carries more weight in a profile than
    // the one compression needed to prepare it.
    int repeats = mode.find('c') == std::string::npos ? 5 : 1;
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        started = std::chrono::steady_clock::now();
        Bytes back;
        back.reserve(all.size());
        stream = &out;
        stream_given = false;
        expanded = &back;
        // An empty window: the engine has to call refill before it can read anything.
        in_window = morva::InputWindow{nullptr, nullptr, refill};
        morva::ExpandParams e{0, &in_window, write_output, progress};
        // The comparison runs before the clock is read again, so its time is included in the
        // printed figure.
        if (morva::expand_stream(&e)->code != morva::RESULT_OK || back != all) {
            std::puts("expansion differs");
            return 1;
        }
        took = std::chrono::steady_clock::now() - started;
        best = std::min(best, took.count());
    }
    std::printf("expansion %.3f s (best of %d)\n", best, repeats);
    return 0;
}
