// The harness behind the engine tests and fuzz targets.
#include "engine_harness.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace engine_test {
namespace {

using namespace morva;

// Runs a stream through the engine and records what its callbacks see. The callbacks take no
// context argument, so compress and expand first load the variables below with the input, the
// options and the run to fill, and the callbacks work on those while the engine call lasts.
// Because that state is shared, a second compress must not start before the first returns, on this
// thread or another, and the same holds for expand. The generators at the end make repeatable
// input from a size and a seed.
struct alignas(16) CompressAreas {
    uint8_t token[COMPRESS_TOKEN_AREA];
    uint8_t hash[COMPRESS_HASH_AREA];
    uint8_t window[COMPRESS_WINDOW_AREA];
    uint8_t chain[COMPRESS_CHAIN_AREA];
};
struct alignas(16) ExpandAreas {
    uint8_t table[EXPAND_TABLE_AREA];
    uint8_t window[EXPAND_WINDOW_AREA];
};

// The lambda runs once, at the first call, so the areas are registered with the engine before any
// run and keep their addresses for the life of the process.
CompressAreas* compress_areas() {
    static CompressAreas* areas = [] {
        auto* a = new CompressAreas();
        uint8_t* list[4] = {a->token, a->hash, a->window, a->chain};
        set_compress_areas(list);
        return a;
    }();
    return areas;
}

ExpandAreas* expand_areas() {
    static ExpandAreas* areas = [] {
        auto* a = new ExpandAreas();
        uint8_t* list[2] = {a->table, a->window};
        set_expand_areas(list);
        return a;
    }();
    return areas;
}

// Compression context.
const Bytes* source;
size_t source_pos;
CompressOptions copts;
CompressRun* crun;
OutputWindow out_window;
Bytes out_block;

// Hands out what is left when that is less than count: with 10 bytes left and a count of 16 it
// returns 10, and the next call returns 0. The n > 0 test keeps memcpy away from the null data()
// an empty vector may have.
uint16_t read_source(uint8_t* buffer, uint16_t count) {
    size_t n = std::min<size_t>(count, source->size() - source_pos);
    if (n > 0) std::memcpy(buffer, source->data() + source_pos, n);
    source_pos += n;
    return static_cast<uint16_t>(n);
}

void take_block_bytes() {
    crun->stream.insert(crun->stream.end(), out_block.data(), out_window.write_ptr);
}

uint16_t block_full() {
    // The bytes must be taken before write_ptr is rewound, since the rewind is what marks the
    // block as empty.
    take_block_bytes();
    ++crun->block_full_calls;
    out_window.write_ptr = out_block.data();
    out_window.end_ptr = out_block.data() + copts.output_block;
    // The counter is raised first, so positions are 1-based and an abort setting of 0 matches no
    // call. The window has been rewound even when aborting, so the last take_block_bytes in
    // compress adds nothing twice.
    return crun->block_full_calls == copts.abort_block_full_at ? CALLBACK_ABORT : 0;
}

uint16_t report_progress(uint32_t, uint32_t written) {
    ++crun->progress_calls;
    crun->progress_out.push_back(written);
    return crun->progress_calls == copts.abort_progress_at ? CALLBACK_ABORT : 0;
}

// Expansion context.
const Bytes* packed;
size_t packed_pos;
ExpandOptions eopts;
ExpandRun* erun;
InputWindow in_window;
Bytes in_buffer;

uint16_t refill() {
    ++erun->refill_calls;
    // An aborting refill is counted but delivers no bytes.
    if (erun->refill_calls == eopts.abort_refill_at) return CALLBACK_ABORT;
    size_t n = std::min<size_t>(eopts.input_chunk, packed->size() - packed_pos);
    if (n == 0) return 0;
    // A fresh buffer each time, sized exactly, so a read past its end shows under ASan.
    in_buffer.assign(packed->begin() + static_cast<long>(packed_pos), packed->begin() + static_cast<long>(packed_pos + n));
    // assign keeps the capacity of an earlier, longer chunk, so a short last chunk would otherwise
    // have spare room behind it. The pointers are taken afterwards because shrinking may move the
    // buffer.
    in_buffer.shrink_to_fit();
    packed_pos += n;
    in_window.read_ptr = in_buffer.data();
    in_window.end_ptr = in_buffer.data() + n;
    return 0;
}

uint16_t write_output(const uint8_t* bytes, uint16_t count) {
    uint32_t n = count;
    erun->output.insert(erun->output.end(), bytes, bytes + n);
    erun->write_sizes.push_back(n);
    return 0;
}

uint16_t no_progress(uint32_t, uint32_t) { return 0; }

}  // namespace

void fill_compress_areas(uint8_t value) { std::memset(compress_areas(), value, sizeof(CompressAreas)); }

CompressRun compress(const Bytes& src, const CompressOptions& options) {
    CompressAreas* areas = compress_areas();
    // A negative fill leaves in place whatever the previous compression wrote.
    if (options.area_fill >= 0) std::memset(areas, options.area_fill, sizeof(CompressAreas));
    CompressRun run{};
    source = &src;
    source_pos = 0;
    copts = options;
    // Points at a local, so the callbacks may use it only until this function returns.
    crun = &run;
    out_block.assign(options.output_block, 0xEE);
    out_window = OutputWindow{out_block.data(), out_block.data() + options.output_block, block_full};
    CompressParams params{1, options.compression_index, &out_window, read_source, report_progress};
    const EngineResult* result = compress_stream(&params);
    // Collects the last, partly filled block, for which block_full is not called. A 13-byte stream
    // in a 24576-byte block arrives entirely here.
    take_block_bytes();
    run.code = result->code;
    run.bytes_in = result->bytes_in;
    run.bytes_out = result->bytes_out;
    return run;
}

void leave_in_areas(const Bytes& src) { compress(src); }

ExpandRun expand(const Bytes& stream, const ExpandOptions& options) {
    ExpandAreas* areas = expand_areas();
    if (options.area_fill >= 0) std::memset(areas, options.area_fill, sizeof(ExpandAreas));
    ExpandRun run{};
    packed = &stream;
    packed_pos = 0;
    eopts = options;
    erun = &run;
    in_buffer.clear();
    // Both pointers start null, so the first byte already has to come through refill and
    // refill_calls includes that first one.
    in_window = InputWindow{nullptr, nullptr, refill};
    ExpandParams params{0, &in_window, write_output, no_progress};
    const EngineResult* result = expand_stream(&params);
    run.code = result->code;
    return run;
}

Bytes text_sample(size_t size, uint32_t seed) {
    static const char* const words[] = {"the ", "archive ", "window ", "of ", "compressed ", "data ", "and ",
                                        "block ", "code ", "length ", "match ", "distance ", "to ", "a ",
                                        "in ", "stream ", "file ", "entry ", "bytes ", "is ", ".\r\n", ", "};
    std::mt19937 rng(seed);
    Bytes out;
    // The longest word has 11 bytes, so the loop overshoots size by at most 10 and the reserve
    // suffices. The resize then cuts the last word short.
    out.reserve(size + 16);
    while (out.size() < size) {
        const char* w = words[rng() % (sizeof words / sizeof words[0])];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(size);
    return out;
}

Bytes random_bytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

}  // namespace engine_test

namespace engine_test {

Bytes unique_pairs(size_t size) {
    // De Bruijn sequence over 256 symbols of order 2 (Fredricksen-Kessler-Maiorana).
    Bytes seq;
    uint32_t a[3] = {0, 0, 0};
    auto rec = [&](auto&& self, uint32_t t, uint32_t p) -> void {
        if (t > 2) {
            if (2 % p == 0)
                for (uint32_t i = 1; i <= p; ++i) seq.push_back(static_cast<uint8_t>(a[i]));
            return;
        }
        a[t] = a[t - p];
        self(self, t + 1, p);
        // Starts above a[t - p], so the words come out in ascending order: 0, then 0 1, 0 2 up to
        // 0 255, then 1, then 1 2 and so on. That makes 256 single bytes and 32640 pairs, 65536
        // bytes in total, which is why a larger size is cut to that.
        for (uint32_t j = a[t - p] + 1; j < 256; ++j) {
            a[t] = j;
            self(self, t + 1, t);
        }
    };
    rec(rec, 1, 1);
    seq.resize(std::min(size, seq.size()));
    return seq;
}

}  // namespace engine_test
