// Parses a source in parts and requires, wherever all parts meet, the stream, the
// progress reports and the reads of the serial compressor, written as one and
// written in ranges of blocks joined.
//
// The input is stretched into a source of 96 KB or more (a part parse needs a
// window of history before its part): its bytes are laid out again and again with
// a pattern chosen by the first bytes, so that the fuzzer steers the matches that
// run across the joins.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "morva/engine/engine.h"

namespace {

struct Record {
    std::vector<uint32_t> reports;
    std::vector<uint16_t> reads;
    const std::vector<uint8_t>* source = nullptr;
    size_t taken = 0;
};

uint16_t no_block_change(void*) { return 0; }
uint16_t report(void* context, uint32_t bytes_read, uint32_t bytes_written) {
    static_cast<Record*>(context)->reports.push_back(bytes_read);
    static_cast<Record*>(context)->reports.push_back(bytes_written);
    return 0;
}

uint16_t read_serial(void* context, uint8_t* buffer, uint16_t count) {
    Record& r = *static_cast<Record*>(context);
    r.reads.push_back(count);
    const size_t n = count < r.source->size() - r.taken ? count : r.source->size() - r.taken;
    std::memcpy(buffer, r.source->data() + r.taken, n);
    r.taken += n;
    return static_cast<uint16_t>(n);
}

void note_read(void* context, uint16_t count) { static_cast<Record*>(context)->reads.push_back(count); }

morva::CompressorState* compressor() {
    static morva::CompressorState* c = morva::new_compressor();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint16_t index = static_cast<uint16_t>(1 + (data[0] & 3) * 100);
    const uint32_t part = morva::PART_ALIGN * (2 + data[1] % 3);
    const uint32_t warm_up = morva::PART_ALIGN * (1 + (data[1] >> 7));
    const uint32_t total = 3 * 32768 + (data[2] % 8) * 32768 + data[3] * 37;
    const uint8_t* body = data + 4;
    const size_t n = size - 4;
    std::vector<uint8_t> source(total);
    for (uint32_t i = 0; i < total; ++i) {
        if (n == 0) {
            source[i] = static_cast<uint8_t>(i * data[3]);
            continue;
        }
        const size_t lap = i / n;
        // Every lap the same bytes, some laps shifted or with one byte changed.
        source[i] = body[(i + (data[2] & 0x10 ? lap : 0)) % n];
        if ((lap & 3) == (data[0] >> 6) && i % n == (lap * 31) % n) source[i] ^= 0x5A;
    }

    std::vector<uint8_t> serial(total * 2 + 4096);
    Record serial_record;
    serial_record.source = &source;
    morva::OutputWindow window{serial.data(), serial.data() + serial.size(), nullptr};
    const morva::EngineResult s = morva::compress_stream(
        *compressor(), morva::CompressJob{index, &window, &serial_record, &read_serial, &no_block_change, &report});
    if (s.code != morva::RESULT_OK) std::abort();

    std::vector<uint32_t> starts{0};
    for (uint32_t b = part; b + part <= total; b += part) starts.push_back(b);
    std::vector<morva::PartParse> parses(starts.size());
    std::vector<const morva::PartParse*> joined;
    bool meet = true;
    for (size_t k = 0; k < starts.size(); ++k) {
        const uint32_t start = starts[k];
        const morva::PartSource p{source.data(), total, start == 0 ? 0 : start - warm_up, start,
                                  k + 1 < starts.size() ? starts[k + 1] : 0, index};
        morva::parse_part(*compressor(), p, parses[k]);
        if (k > 0 && !morva::parts_meet(parses[k - 1], parses[k])) meet = false;
        joined.push_back(&parses[k]);
    }
    if (!meet) return 0;  // the front compresses such a source as a whole
    std::vector<uint8_t> parted(total * 2 + 4096);
    Record parted_record;
    morva::OutputWindow parted_window{parted.data(), parted.data() + parted.size(), nullptr};
    const morva::EngineResult p = morva::encode_parts(
        *compressor(), joined, morva::EncodeJob{&parted_window, &parted_record, &no_block_change, &report, &note_read});
    if (p.code != morva::RESULT_OK || p.bytes_in != s.bytes_in || p.bytes_out != s.bytes_out) std::abort();
    if (std::memcmp(parted.data(), serial.data(), s.bytes_out) != 0) std::abort();
    if (parted_record.reports != serial_record.reports || parted_record.reads != serial_record.reads) std::abort();

    // The same blocks written in ranges and joined.
    morva::BlockPlan plan;
    morva::plan_blocks(joined, plan);
    const size_t per_range = 1 + data[0] % 7;
    std::vector<morva::RangeBits> ranges;
    for (size_t first = 0; first < plan.block_starts.size(); first += per_range) {
        ranges.emplace_back();
        const size_t end = first + per_range < plan.block_starts.size() ? first + per_range : plan.block_starts.size();
        morva::encode_range(*compressor(), plan, first, end, ranges.back());
    }
    std::vector<uint8_t> ranged(total * 2 + 4096);
    Record ranged_record;
    morva::OutputWindow ranged_window{ranged.data(), ranged.data() + ranged.size(), nullptr};
    const morva::EngineResult j = morva::join_ranges(
        plan, ranges, morva::EncodeJob{&ranged_window, &ranged_record, &no_block_change, &report, &note_read});
    if (j.code != morva::RESULT_OK || j.bytes_in != s.bytes_in || j.bytes_out != s.bytes_out) std::abort();
    if (std::memcmp(ranged.data(), serial.data(), s.bytes_out) != 0) std::abort();
    if (ranged_record.reports != serial_record.reports || ranged_record.reads != serial_record.reads) std::abort();
    return 0;
}
