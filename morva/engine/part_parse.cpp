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

// Logs the count asked for, not the bytes delivered, because the encoders later repeat the same
// request to the job's source_read.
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
    // Each chain writes its count first, so two lists are equal just when all counts and positions
    // agree. A chain of three might give 2, 50, 40, 30; an empty one gives 0xFFFF alone.
    chains.clear();
    for (uint32_t h = 0; h < HASH_SIZE; ++h) {
        const uint16_t count = mf.hash[h].count;
        chains.push_back(count);
        if (count == EMPTY_CHAIN) continue;
        uint32_t x = mf.hash[h].head;
        // The count is one less than the number of live positions, hence <=. The link read from
        // the last one may be stale, but it is not followed.
        for (uint32_t i = 0; i <= count; ++i) {
            chains.push_back(static_cast<uint16_t>(x));
            x = mf.chain_prev[x];
        }
    }
}

}  // namespace

namespace engine {

// scan_input calls this with no match pending, the literals before the scan position emitted and
// the refill still to come, so a noted point is a state from which another scan can go on.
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
    // A bound of 0 means the part has no such point. Both bounds are tested against valid_end, so
    // equal bounds and aligned reads put the two points at the same step.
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
    // Counting from parse_start makes the logged offsets source offsets, so parts_meet can compare
    // two parses.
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

// Token and read counts are not compared, because each parse counts from its own parse_start.
// Chains hold ring positions, not source offsets, so both parses must also keep the same bytes in
// the same window slots.
bool parts_meet(const PartParse& earlier, const PartParse& later) {
    const PartPoint& a = earlier.end;
    const PartPoint& b = later.start;
    return a.noted && b.noted && a.position == b.position && a.valid_end == b.valid_end &&
           a.input_ended == b.input_ended && a.chains == b.chains;
}

// Repeats the logged reads between the tokens, as one scan would have made them. Neighbouring
// parts must have passed parts_meet, which is not called here.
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
            // The first part has no start point and the last no end point. A refill after a
            // meeting point was not made by the earlier part and comes first in the later part's
            // range, so it is repeated once.
            uint32_t token = first ? 0 : part.start.tokens;
            uint32_t unit = first ? 0 : part.start.token_units;
            const uint32_t unit_end = last ? static_cast<uint32_t>(part.tokens.size()) : part.end.token_units;
            uint32_t read = first ? 0 : part.start.reads;
            const uint32_t read_end = last ? static_cast<uint32_t>(part.reads.size()) : part.end.reads;
            auto reads_before = [&](uint32_t t) {
                // A read logged at token count 5 came after tokens 0 to 4, so it is repeated
                // before token 5.
                for (; read < read_end && part.reads[read].tokens <= t; ++read) {
                    state.result.bytes_in = part.reads[read].bytes_in;
                    job.source_read(job.context, part.reads[read].count);
                }
            };
            while (unit < unit_end) {
                reads_before(token);
                // A length of 3 at distance 10 is stored as 259, 9. The second unit can be below
                // 256 too, so units can be told apart only by stepping from a token's start.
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

namespace {

// The token span of each joined part: [from, to) in units, and the first token number.
struct Span {
    uint32_t from_unit, to_unit, from_token, from_read, to_read;
};

Span span_of(const std::vector<const PartParse*>& parts, size_t i) {
    const PartParse& p = *parts[i];
    const bool first = i == 0;
    const bool last = i + 1 == parts.size();
    return Span{first ? 0 : p.start.token_units, last ? static_cast<uint32_t>(p.tokens.size()) : p.end.token_units,
                first ? 0 : p.start.tokens, first ? 0 : p.start.reads,
                last ? static_cast<uint32_t>(p.reads.size()) : p.end.reads};
}

struct RangeRun {
    CompressorState* state;
    RangeBits* bits;
    uint32_t token;
};

// Grows the buffer instead of emptying it, so a range stays in one piece. resize may move the
// bytes, so the write offset is taken first and both window pointers are set anew.
uint16_t range_block_full(void* context) {
    RangeRun& run = *static_cast<RangeRun*>(context);
    std::vector<uint8_t>& bytes = run.bits->bytes;
    OutputWindow& window = *run.state->sink.writer.window;
    const size_t used = static_cast<size_t>(window.write_ptr - bytes.data());
    bytes.resize(bytes.size() * 2);
    window.write_ptr = bytes.data() + used;
    window.end_ptr = bytes.data() + bytes.size();
    return 0;
}

// Notes the range's length in bits so far: 100 bytes stored and 5 bits held give 805. The bytes-in
// argument is ignored, as join_ranges takes that figure from the plan's reads.
uint16_t range_report(void* context, uint32_t, uint32_t bytes_written) {
    RangeRun& run = *static_cast<RangeRun*>(context);
    run.bits->reports.push_back({run.token, uint64_t{bytes_written} * 8 + run.state->sink.writer.count});
    return 0;
}

}  // namespace

// Counts how the token buffer would fill, without encoding, to find where each block starts.
// write_pos and in_word run on across parts, because a block may span them.
void plan_blocks(const std::vector<const PartParse*>& parts, BlockPlan& plan) {
    plan = BlockPlan{};
    plan.parts = parts;
    uint32_t token = 0;
    uint32_t write_pos = 2;  // as the token buffer counts: its first flag word's slot
    uint32_t in_word = 0;
    plan.block_starts.push_back(TokenCursor{0, span_of(parts, 0).from_unit, 0});
    for (uint32_t i = 0; i < parts.size(); ++i) {
        const PartParse& p = *parts[i];
        const Span span = span_of(parts, i);
        // Renumbers reads from the part's tokens to the whole stream's, so it must run before
        // token moves on. With from_token 100 and token 5000, a read at 130 becomes 5030.
        for (uint32_t r = span.from_read; r < span.to_read; ++r)
            plan.reads.push_back(PartRead{token + (p.reads[r].tokens - span.from_token), p.reads[r].bytes_in, p.reads[r].count});
        uint32_t unit = span.from_unit;
        while (unit < span.to_unit) {
            const bool literal = p.tokens[unit] < 256;
            unit += literal ? 1 : 2;
            write_pos += literal ? 1 : 3;
            ++token;
            // Fullness is tested only after each sixteenth token, so every block but the last
            // holds a multiple of 16. Sixteen literals take write_pos from 2 to 20, sixteen
            // matches to 52.
            if (++in_word < 16) continue;
            in_word = 0;
            write_pos += 2;
            if (write_pos < BLOCK_THRESHOLD) continue;
            write_pos = 2;
            // The next block starts after this token (in this part, or the next one).
            TokenCursor next{i, unit, token};
            // A cursor at the end of a part moves to the next part's first token. If the last part
            // ends just here, the new block start has no tokens.
            if (unit == span.to_unit && i + 1 < parts.size()) next = TokenCursor{i + 1, span_of(parts, i + 1).from_unit, token};
            plan.block_starts.push_back(next);
        }
    }
    plan.end = TokenCursor{static_cast<uint32_t>(parts.size()), 0, token};
}

void encode_range(CompressorState& state, const BlockPlan& plan, size_t first, size_t end, RangeBits& bits) {
    bits = RangeBits{};
    bits.bytes.resize(1 << 16);
    OutputWindow window{bits.bytes.data(), bits.bytes.data() + bits.bytes.size(), nullptr};
    RangeRun run{&state, &bits, 0};
    TokenArea& area = *std::launder(reinterpret_cast<TokenArea*>(state.areas[0]));
    BlockSink& sink = state.sink;
    state.result = EngineResult{RESULT_OK, 0, 0};
    sink.counts = &state.result;
    sink.report_progress = &range_report;
    sink.context = &run;
    bit_writer_start(sink.writer, &window, &state.result.bytes_out, &range_block_full, &run);
    area.sink = &sink;
    token_area_start(area);
    const bool last = end == plan.block_starts.size();
    const TokenCursor stop = last ? plan.end : plan.block_starts[end];
    TokenCursor at = plan.block_starts[first];
    run.token = at.token;
    while (at.token < stop.token) {
        const Span span = span_of(plan.parts, at.part);
        // Token numbers run through all parts while units restart in each, so the part changes
        // here. The new span is tested again in case it is empty.
        if (at.unit == span.to_unit) {
            ++at.part;
            at.unit = span_of(plan.parts, at.part).from_unit;
            continue;
        }
        const uint16_t t = plan.parts[at.part]->tokens[at.unit];
        run.token = at.token;
        if (t < 256) {
            add_literal(area, static_cast<uint8_t>(t));
            at.unit += 1;
        } else {
            add_match(area, t - 256u, plan.parts[at.part]->tokens[at.unit + 1] + 1u);
            at.unit += 2;
        }
        ++at.token;
    }
    BitWriter& w = sink.writer;
    if (last) {
        run.token = plan.end.token;
        finish_stream(area);  // the end marker, then the last bits padded to a byte
        // The padding hides the true length, so it comes from the last report: 805 gives 821 bits,
        // which is 102 whole bytes and a tail of 5.
        bits.bits = (bits.reports.empty() ? 0 : bits.reports.back().bits) + 16;
        bits.tail = static_cast<uint32_t>(bits.bits % 8);
        // Must be read before the resize below cuts this byte off.
        bits.tail_bits = bits.tail > 0 ? bits.bytes[bits.bits / 8] : 0;
        bits.bytes.resize(static_cast<size_t>(bits.bits / 8));
        return;
    }
    // The range's whole 16-bit words are stored; up to 15 bits are still held.
    bits.bits = uint64_t{state.result.bytes_out} * 8 + w.count;
    bits.bytes.resize(state.result.bytes_out);
    uint32_t held = w.count;
    // With 13 bits held, the upper 8 become a byte and the lower 5 stay as the tail, left-aligned
    // in tail_bits by a shift of 3.
    if (held >= 8) {
        bits.bytes.push_back(static_cast<uint8_t>(w.bits >> (held - 8)));
        held -= 8;
    }
    bits.tail = held;
    bits.tail_bits = static_cast<uint8_t>((w.bits & ((uint64_t{1} << held) - 1)) << (8 - held));
}

// Ranges must come in stream order and cover the plan. The read index runs on across ranges, so
// each logged read is repeated once.
EngineResult join_ranges(const BlockPlan& plan, const std::vector<RangeBits>& ranges, const EncodeJob& job) {
    EngineResult result{RESULT_OK, 0, 0};
    BitWriter w;
    try {
        bit_writer_start(w, job.output, &result.bytes_out, job.block_full, job.context);
        size_t read = 0;
        uint64_t offset = 0;
        for (const RangeBits& r : ranges) {
            for (const RangeBits::Report& report : r.reports) {
                for (; read < plan.reads.size() && plan.reads[read].tokens <= report.token; ++read) {
                    result.bytes_in = plan.reads[read].bytes_in;
                    job.source_read(job.context, plan.reads[read].count);
                }
                const uint64_t bits = offset + report.bits;
                // The stream position is rounded down to whole 16-bit words, the unit the writer
                // stores: offset 821 and report 805 make 1626 bits, reported as 202 bytes.
                if (job.report_progress(job.context, result.bytes_in, static_cast<uint32_t>(bits / 16 * 2)) ==
                    CALLBACK_ABORT)
                    stop_run(RESULT_ABORTED);
            }
            const uint8_t* b = r.bytes.data();
            size_t n = r.bytes.size();
            for (; n >= 4; n -= 4, b += 4)
                put_bits(w, static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3], 32);
            for (; n > 0; --n, ++b) put_bits(w, *b, 8);
            if (r.tail > 0) put_bits(w, r.tail_bits >> (8 - r.tail), r.tail);
            offset += r.bits;
        }
        for (; read < plan.reads.size(); ++read) {
            result.bytes_in = plan.reads[read].bytes_in;
            job.source_read(job.context, plan.reads[read].count);
        }
        flush_bits(w);
    } catch (const RunStop& stop) {
        result.code = stop.code;
    }
    return result;
}

}  // namespace morva
