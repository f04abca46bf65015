// Compression at search depth 300 and expansion, against zlib level 6 and inflate, on
// the same generated corpus in the same run. Prints MB/s, packed sizes and the
// ratios ours / zlib. Each figure is the best of a few runs.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench_corpus.h"
#include "morva/engine/engine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the fastest run, since interruptions by other processes can only lengthen one. The body
// runs several times, so it must start from scratch each time.
double best_seconds(int runs, const std::function<void()>& body) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        body();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// The engine's front for the benchmark: a source in memory, 24 KB output blocks
// collected into one buffer, 32 KB input pieces, output copied into one buffer.
struct EngineFront {
    alignas(16) uint8_t token[morva::COMPRESS_TOKEN_AREA];
    alignas(16) uint8_t hash[morva::COMPRESS_HASH_AREA];
    alignas(16) uint8_t window[morva::COMPRESS_WINDOW_AREA];
    alignas(16) uint8_t chain[morva::COMPRESS_CHAIN_AREA];
    alignas(16) uint8_t table[morva::EXPAND_TABLE_AREA];
    alignas(16) uint8_t expand_window[morva::EXPAND_WINDOW_AREA];
    alignas(16) uint8_t out_block[24576];
    alignas(16) uint8_t in_block[32768];
};

// The callbacks below take no context argument, so the state of the current stream lives in these
// globals. engine_compress and engine_expand set their share before each call, which means only
// one stream of each kind can be in progress at a time.
EngineFront* front;
const Bytes* source;
size_t source_pos;
Bytes* packed;
morva::OutputWindow out_window;
const Bytes* stream;
size_t stream_pos;
morva::InputWindow in_window;
uint8_t* expanded;
size_t expanded_size;

// Hands out at most count bytes and returns 0 once the source is used up. The result fits 16 bits
// because it never exceeds count.
uint16_t read_source(uint8_t* buffer, uint16_t count) {
    size_t n = std::min<size_t>(count, source->size() - source_pos);
    std::memcpy(buffer, source->data() + source_pos, n);
    source_pos += n;
    return static_cast<uint16_t>(n);
}
// Moves the bytes written so far to the packed buffer and sets write_ptr back to the start, so
// that the same block can be filled again.
uint16_t block_full() {
    packed->insert(packed->end(), front->out_block, out_window.write_ptr);
    out_window.write_ptr = front->out_block;
    return 0;
}
uint16_t progress(uint32_t, uint32_t) { return 0; }
uint16_t refill() {
    size_t n = std::min<size_t>(32768, stream->size() - stream_pos);
    // At the end of the stream the window is left as it was, so read_ptr doesn't move and no new
    // bytes appear; the return value is 0 in both cases.
    if (n == 0) return 0;
    std::memcpy(front->in_block, stream->data() + stream_pos, n);
    stream_pos += n;
    in_window.read_ptr = front->in_block;
    in_window.end_ptr = front->in_block + n;
    return 0;
}
uint16_t write_output(const uint8_t* bytes, uint16_t count) {
    // The target must have room for the whole expanded data; measure supplies data.size() + 64
    // bytes.
    std::memcpy(expanded + expanded_size, bytes, count);
    expanded_size += count;
    return 0;
}

Bytes engine_compress(const Bytes& src) {
    Bytes out;
    // Leaves room for an eighth more than the input, so that appending blocks seldom has to move
    // the buffer while the clock runs. For 4,194,304 bytes this reserves 4,718,656.
    out.reserve(src.size() + src.size() / 8 + 64);
    source = &src;
    source_pos = 0;
    packed = &out;
    out_window = morva::OutputWindow{front->out_block, front->out_block + sizeof front->out_block, block_full};
    morva::CompressParams params{1, 300, &out_window, read_source, progress};
    morva::compress_stream(&params);
    // Bytes still in the block when compression returns haven't passed through block_full. Without
    // this line the stream would lose its tail; if write_ptr is at the start, nothing is added.
    out.insert(out.end(), front->out_block, out_window.write_ptr);
    return out;
}

size_t engine_expand(const Bytes& s, uint8_t* into) {
    stream = &s;
    stream_pos = 0;
    expanded = into;
    expanded_size = 0;
    // Both pointers are equal, so the window starts out empty and the first bytes have to come
    // from refill.
    in_window = morva::InputWindow{front->in_block, front->in_block, refill};
    morva::ExpandParams params{0, &in_window, write_output, progress};
    if (morva::expand_stream(&params)->code != morva::RESULT_OK) std::puts("engine: expansion failed");
    return expanded_size;
}

Bytes zlib_compress(const Bytes& src) {
    // Holds the capacity before compress2 and the packed length after it, which is why the vector
    // is shrunk to it afterwards.
    uLongf size = compressBound(static_cast<uLong>(src.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, src.data(), static_cast<uLong>(src.size()), 6) != Z_OK) std::puts("zlib: failed");
    out.resize(size);
    return out;
}

size_t zlib_expand(const Bytes& s, uint8_t* into, size_t capacity) {
    uLongf size = static_cast<uLongf>(capacity);
    if (uncompress(into, &size, s.data(), static_cast<uLong>(s.size())) != Z_OK) std::puts("zlib: inflate failed");
    return size;
}

void measure(const char* name, const Bytes& data, int compress_runs, int expand_runs) {
    const double mb = static_cast<double>(data.size()) / 1e6;
    Bytes ours, theirs;
    double ours_c = best_seconds(compress_runs, [&] { ours = engine_compress(data); });
    double zlib_c = best_seconds(compress_runs, [&] { theirs = zlib_compress(data); });
    // new without an initialiser leaves the memory untouched, so the first expansion may also pay
    // for mapping its pages. Taking the best of several runs keeps that out of the result.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[data.size() + 64]);
    size_t got_ours = 0, got_zlib = 0;
    double ours_d = best_seconds(expand_runs, [&] { got_ours = engine_expand(ours, buffer.get()); });
    // Must be checked before zlib is timed, because both expanders write to the same buffer.
    bool ours_ok = got_ours == data.size() && std::memcmp(buffer.get(), data.data(), data.size()) == 0;
    double zlib_d = best_seconds(expand_runs, [&] { got_zlib = zlib_expand(theirs, buffer.get(), data.size() + 64); });
    bool zlib_ok = got_zlib == data.size() && std::memcmp(buffer.get(), data.data(), data.size()) == 0;
    // Speed ratios are zlib's time over ours: 0.5 s against 1.0 s prints 2.00, so above 1 we are
    // faster. For the size ratio, below 1 is better.
    std::printf("%-15s %7.2f MB | packed %6.2f%% vs %6.2f%% (size ours/zlib %.3f) | compress %7.1f vs %7.1f MB/s (%.2f) | "
                "expand %7.1f vs %7.1f MB/s (%.2f)%s\n",
                name, mb, 100.0 * static_cast<double>(ours.size()) / static_cast<double>(data.size()),
                100.0 * static_cast<double>(theirs.size()) / static_cast<double>(data.size()),
                static_cast<double>(ours.size()) / static_cast<double>(theirs.size()), mb / ours_c, mb / zlib_c,
                zlib_c / ours_c, mb / ours_d, mb / zlib_d, zlib_d / ours_d,
                ours_ok && zlib_ok ? "" : "  ROUND TRIP FAILED");
}

}  // namespace

int main() {
    // Lives until the process ends, since the engine is given pointers into it.
    front = new EngineFront();
    // The areas are passed by position, so their order here must stay as it is. Both sets are
    // registered before the first call to measure.
    uint8_t* c_areas[4] = {front->token, front->hash, front->window, front->chain};
    uint8_t* e_areas[2] = {front->table, front->expand_window};
    morva::set_compress_areas(c_areas);
    morva::set_expand_areas(e_areas);

    std::vector<CorpusPart> corpus = make_corpus();
    Bytes all;
    for (const CorpusPart& part : corpus) all.insert(all.end(), part.bytes.begin(), part.bytes.end());
    std::puts("engine (index 300 / expand) vs zlib (level 6 / inflate); speed ratios are ours / zlib");
    for (const CorpusPart& part : corpus) measure(part.name.c_str(), part.bytes, 3, 7);
    // All parts again as one stream, so this row isn't an average of those above.
    measure("whole corpus", all, 3, 7);
    return 0;
}
