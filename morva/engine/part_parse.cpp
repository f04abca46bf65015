// parse_part, parts_meet and encode_parts: a stream parsed in parts, checked where
// the parts meet, and written as one.
#include "morva/engine/part_parse.h"

#include <cstring>
#include <new>

#include "morva/engine/block_writer.h"
#include "morva/engine/compressor_state.h"
#include "morva/engine/run_stop.h"

namespace morva {
namespace {

using namespace engine;

struct PartRun {
    const PartSource* source;
    PartParse* parse;
    uint32_t taken;     // the source's bytes read, from its start
    uint32_t counted;   // the scanner's own count, unused
};

uint16_t part_read(void* context, uint8_t* buffer, uint16_t count) {
    PartRun& run = *static_cast<PartRun*>(context);
    const uint32_t left = run.source->size - run.taken;
    const uint32_t n = count < left ? count : left;
    std::memcpy(buffer, run.source->bytes + run.taken, n);
    run.taken += n;
    run.parse->reads.push_back(PartRead{run.parse->token_count, run.taken, count});
    return static_cast<uint16_t>(n);
}

// The search state as a value: each chain's count and its live positions in order.
void note_chains(const MatchFinder& mf, std::vector<uint16_t>& chains) {
    chains.clear();
    for (uint32_t h = 0; h < HASH_SIZE; ++h) {
        const uint16_t count = mf.hash[h].count;
        chains.push_back(count);
        if (count == EMPTY_CHAIN) continue;
        uint32_t x = mf.hash[h].head;
        for (uint32_t i = 0; i <= count; ++i) {
            chains.push_back(static_cast<uint16_t>(x));
            x = mf.chain_prev[x];
        }
    }
}

}  // namespace

namespace engine {

void PartTokens::clean_point(Scanner& s) {
    PartRun& run = *static_cast<PartRun*>(s.context);
    const uint32_t valid_end = run.taken;
    auto note = [&](PartPoint& point) {
        point.noted = true;
        point.valid_end = valid_end;
        point.position = valid_end - s.lookahead;
        point.input_ended = s.input_ended;
        point.tokens = parse->token_count;
        point.token_units = static_cast<uint32_t>(parse->tokens.size());
        point.reads = static_cast<uint32_t>(parse->reads.size());
        note_chains(s.finder, point.chains);
    };
    if (source->part_start > 0 && !parse->start.noted && valid_end >= source->part_start) note(parse->start);
    if (source->part_end > 0 && valid_end >= source->part_end) {
        note(parse->end);
        stop_run(RESULT_ABORTED);  // the next part goes on from here
    }
}

}  // namespace engine

void parse_part(CompressorState& state, const PartSource& source, PartParse& parse) {
    parse = PartParse{};
    parse.tokens.reserve((source.part_end ? source.part_end : source.size) - source.parse_start + 1024);
    PartRun run{&source, &parse, source.parse_start, 0};
    Scanner& s = state.scanner;
    wire_scanner(state, source.compression_index);
    s.read_source = &part_read;
    s.context = &run;
    s.bytes_in = &run.counted;
    try {
        const uint32_t filled = read_into_window(s, 0, WINDOW_SIZE);
        if (filled == 0) return;
        scanner_start(s, filled);
        PartTokens out{&parse, &source};
        scan_input(s, out);
    } catch (const RunStop&) {
        // The end point was noted.
    }
}

bool parts_meet(const PartParse& earlier, const PartParse& later) {
    const PartPoint& a = earlier.end;
    const PartPoint& b = later.start;
    return a.noted && b.noted && a.position == b.position && a.valid_end == b.valid_end &&
           a.input_ended == b.input_ended && a.chains == b.chains;
}

EngineResult encode_parts(CompressorState& state, const std::vector<const PartParse*>& parts, const EncodeJob& job) {
    state.result = EngineResult{RESULT_OK, 0, 0};
    TokenArea& area = *std::launder(reinterpret_cast<TokenArea*>(state.areas[0]));
    BlockSink& sink = state.sink;
    sink.counts = &state.result;
    sink.report_progress = job.report_progress;
    sink.context = job.context;
    try {
        bit_writer_start(sink.writer, job.output, &state.result.bytes_out, job.block_full, job.context);
        area.sink = &sink;
        token_area_start(area);
        for (size_t i = 0; i < parts.size(); ++i) {
            const PartParse& part = *parts[i];
            const bool first = i == 0;
            const bool last = i + 1 == parts.size();
            uint32_t token = first ? 0 : part.start.tokens;
            uint32_t unit = first ? 0 : part.start.token_units;
            const uint32_t unit_end = last ? static_cast<uint32_t>(part.tokens.size()) : part.end.token_units;
            uint32_t read = first ? 0 : part.start.reads;
            const uint32_t read_end = last ? static_cast<uint32_t>(part.reads.size()) : part.end.reads;
            auto reads_before = [&](uint32_t t) {
                for (; read < read_end && part.reads[read].tokens <= t; ++read) {
                    state.result.bytes_in = part.reads[read].bytes_in;
                    job.source_read(job.context, part.reads[read].count);
                }
            };
            while (unit < unit_end) {
                reads_before(token);
                const uint16_t t = part.tokens[unit];
                if (t < 256) {
                    add_literal(area, static_cast<uint8_t>(t));
                    unit += 1;
                } else {
                    add_match(area, t - 256u, part.tokens[unit + 1] + 1u);
                    unit += 2;
                }
                ++token;
            }
            reads_before(UINT32_MAX);
        }
        finish_stream(area);
    } catch (const RunStop& stop) {
        state.result.code = stop.code;
    }
    return state.result;
}

}  // namespace morva
