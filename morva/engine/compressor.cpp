// compress_stream: the frame around the scan and the block writer. It owns the run's
// result block, wires the work areas into the state records and turns a stop raised
// anywhere below into a result code.
#include <new>

#include "morva/engine/block_writer.h"
#include "morva/engine/engine.h"
#include "morva/engine/run_stop.h"
#include "morva/engine/scanner.h"

namespace morva {
namespace {

struct CompressorState {
    uint8_t* areas[4];
    CompressParams params;
    EngineResult result;
    engine::Scanner scanner;
    engine::BlockSink sink;
    // The match finder's skip links: derived from the chains of this run only, they
    // live here beside the front's areas.
    uint16_t chain_skip[engine::WINDOW_SIZE];
};

CompressorState state;

void run_compression() {
    using namespace engine;
    TokenArea& tokens = *std::launder(reinterpret_cast<TokenArea*>(state.areas[0]));
    Scanner& s = state.scanner;
    s.finder.window = state.areas[2];
    s.finder.hash = std::launder(reinterpret_cast<HashEntry*>(state.areas[1]));
    s.finder.chain_prev = std::launder(reinterpret_cast<uint16_t*>(state.areas[3]));
    s.finder.chain_skip = state.chain_skip;
    s.finder.max_candidates = state.params.compression_index;
    s.tokens = &tokens;
    s.read_source = state.params.read_source;
    s.bytes_in = &state.result.bytes_in;

    uint32_t filled = read_into_window(s, 0, WINDOW_SIZE);
    if (filled == 0) {
        state.result.code = RESULT_EMPTY;
        return;
    }
    state.sink.counts = &state.result;
    state.sink.report_progress = state.params.report_progress;
    bit_writer_start(state.sink.writer, state.params.output, &state.result.bytes_out);
    tokens.sink = &state.sink;
    token_area_start(tokens);
    scanner_start(s, filled);
    scan_input(s);
    finish_stream(tokens);
    state.result.code = RESULT_OK;
}

}  // namespace

void set_compress_areas(uint8_t* const areas[4]) {
    for (int i = 0; i < 4; ++i) state.areas[i] = areas[i];
}

const EngineResult* compress_stream(const CompressParams* params) {
    state.params = *params;
    state.result = EngineResult{RESULT_OK, 0, 0};
    try {
        run_compression();
    } catch (const engine::RunStop& stop) {
        state.result.code = stop.code;
    }
    return &state.result;
}

}  // namespace morva
