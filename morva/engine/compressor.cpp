// compress_stream: the frame around the scan and the block writer. A CompressorState
// holds one stream: its result block, the state records wired to the work areas and
// the stop raised anywhere below turned into a result code. The serial entries run
// one static object over the front's areas; new_compressor makes objects with their
// own areas on the heap.
#include <new>

#include "morva/engine/block_writer.h"
#include "morva/engine/compressor_state.h"
#include "morva/engine/engine.h"
#include "morva/engine/run_stop.h"
#include "morva/engine/scanner.h"

namespace morva {

namespace {

// A run wires the areas to the scanner, fills the window, and lets the scan feed tokens to the
// block writer, with all counts gathered in the state's result. The serial entry is an adapter
// over the same run: it keeps its parameters and state in these two statics, so two serial runs
// must not overlap.
CompressorState serial_state;
CompressParams serial_params;

// Same order as the areas array: tokens, hash, window, chain. wire_scanner relies on these
// positions.
constexpr uint32_t AREA_SIZES[4] = {COMPRESS_TOKEN_AREA, COMPRESS_HASH_AREA, COMPRESS_WINDOW_AREA,
                                    COMPRESS_CHAIN_AREA};

void run_compression(CompressorState& state) {
    using namespace engine;
    TokenArea& tokens = *std::launder(reinterpret_cast<TokenArea*>(state.areas[0]));
    Scanner& s = state.scanner;
    // Wired on each run, so areas set since the last one take effect.
    wire_scanner(state, state.job.compression_index);
    s.read_source = state.job.read_source;
    s.context = state.job.context;
    s.bytes_in = &state.result.bytes_in;

    uint32_t filled = read_into_window(s, 0, WINDOW_SIZE);
    // Empty input returns before the writer starts, so nothing is written and bytes_out stays 0.
    if (filled == 0) {
        state.result.code = RESULT_EMPTY;
        return;
    }
    state.sink.counts = &state.result;
    state.sink.report_progress = state.job.report_progress;
    state.sink.context = state.job.context;
    bit_writer_start(state.sink.writer, state.job.output, &state.result.bytes_out, state.job.block_full,
                     state.job.context);
    tokens.sink = &state.sink;
    token_area_start(tokens);
    scanner_start(s, filled);
    AreaTokens out{&tokens};
    scan_input(s, out);
    finish_stream(tokens);
    state.result.code = RESULT_OK;
}

// The serial entry's callbacks, which take no context.
uint16_t serial_read(void*, uint8_t* buffer, uint16_t count) { return serial_params.read_source(buffer, count); }
uint16_t serial_block_full(void*) { return serial_params.output->block_full(); }
uint16_t serial_progress(void*, uint32_t bytes_read, uint32_t bytes_written) {
    return serial_params.report_progress(bytes_read, bytes_written);
}

}  // namespace

void wire_scanner(CompressorState& state, uint16_t compression_index) {
    using namespace engine;
    Scanner& s = state.scanner;
    s.finder.window = state.areas[2];
    s.finder.hash = std::launder(reinterpret_cast<HashEntry*>(state.areas[1]));
    s.finder.chain_prev = std::launder(reinterpret_cast<uint16_t*>(state.areas[3]));
    s.finder.chain_skip = state.chain_skip;
    // The compression index acts as the limit on match candidates.
    s.finder.max_candidates = compression_index;
    s.tokens = std::launder(reinterpret_cast<TokenArea*>(state.areas[0]));
}

EngineResult compress_stream(CompressorState& state, const CompressJob& job) {
    state.job = job;
    state.result = EngineResult{RESULT_OK, 0, 0};
    try {
        run_compression(state);
    } catch (const engine::RunStop& stop) {
        // Only the code changes; the byte counts keep what was reached before the stop.
        state.result.code = stop.code;
    }
    return state.result;
}

CompressorState* new_compressor() {
    uint32_t total = 0;
    // Sizes are rounded up to a multiple of 16, for example 100 to 112, so every area starts on a
    // 16-byte boundary within the one block.
    for (uint32_t size : AREA_SIZES) total += (size + 15) & ~15u;
    auto* state = new CompressorState{};
    state->own_areas = new (std::align_val_t{16}) uint8_t[total]();
    uint8_t* at = state->own_areas;
    for (int i = 0; i < 4; ++i) {
        state->areas[i] = at;
        at += (AREA_SIZES[i] + 15) & ~15u;
    }
    return state;
}

void free_compressor(CompressorState* state) {
    if (!state) return;
    // Must match the aligned array new in new_compressor.
    operator delete[](state->own_areas, std::align_val_t{16});
    delete state;
}

void set_compress_areas(uint8_t* const areas[4]) {
    // Only the pointers are kept, so the areas must stay valid through the serial runs.
    for (int i = 0; i < 4; ++i) serial_state.areas[i] = areas[i];
}

const EngineResult* compress_stream(const CompressParams* params) {
    // Copied because the serial callbacks read it during the run.
    serial_params = *params;
    const CompressJob job{params->compression_index, params->output, nullptr, &serial_read, &serial_block_full,
                          &serial_progress};
    compress_stream(serial_state, job);
    // Points into the static state; the next serial run overwrites it.
    return &serial_state.result;
}

}  // namespace morva
