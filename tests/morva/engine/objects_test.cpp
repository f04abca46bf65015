// Compressor and decoder objects: each holds its own stream, so streams interleaved
// in one thread or run side by side on threads give the bytes of the serial entries.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "engine_harness.h"

namespace engine_test {
namespace {

// Compresses through an object into one large block; `inside` runs at the given
// read (1-based), in the middle of the stream.
struct ObjectCompress {
    const Bytes* source = nullptr;
    // run does not reset taken, reads or progress, so an object serves a single run.
    size_t taken = 0;
    uint32_t reads = 0;
    uint32_t run_inside_at = 0;
    // Must be set whenever run_inside_at is not 0, since calling an empty std::function throws.
    std::function<void()> inside;
    // 2 MB, and the block-full callback in run returns 0 without supplying another block, so the
    // whole stream has to stay smaller than this.
    Bytes block = Bytes(1 << 21);
    std::vector<uint32_t> progress;

    Bytes run(morva::CompressorState& compressor) {
        morva::OutputWindow window{block.data(), block.data() + block.size(), nullptr};
        // The lambdas capture nothing and reach this object through the context pointer, which is
        // what lets several streams be open at once without shared variables.
        morva::CompressJob job{300, &window, this,
                               [](void* c, uint8_t* buffer, uint16_t count) -> uint16_t {
                                   auto& self = *static_cast<ObjectCompress*>(c);
                                   // Runs before this read copies anything, so the outer
                                   // compressor is suspended in the middle of a read while the
                                   // other stream goes from start to end.
                                   if (++self.reads == self.run_inside_at) self.inside();
                                   size_t n = std::min<size_t>(count, self.source->size() - self.taken);
                                   std::memcpy(buffer, self.source->data() + self.taken, n);
                                   self.taken += n;
                                   return static_cast<uint16_t>(n);
                               },
                               [](void*) -> uint16_t { return 0; },
                               [](void* c, uint32_t, uint32_t written) -> uint16_t {
                                   static_cast<ObjectCompress*>(c)->progress.push_back(written);
                                   return 0;
                               }};
        morva::EngineResult result = morva::compress_stream(compressor, job);
        EXPECT_EQ(result.code, morva::RESULT_OK);
        // bytes_out cuts the result to the part of the block that was written.
        return Bytes(block.data(), block.data() + result.bytes_out);
    }
};

// The expanding counterpart of ObjectCompress, also good for one run because output and writes are
// not reset. The whole stream is in the input window from the start, so the refill callback just
// answers 0 without adding bytes.
struct ObjectExpand {
    const Bytes* stream = nullptr;
    uint32_t writes = 0;
    uint32_t run_inside_at = 0;
    std::function<void()> inside;
    Bytes output;

    Bytes run(morva::DecoderState& decoder) {
        morva::InputWindow input{stream->data(), stream->data() + stream->size(), nullptr};
        morva::ExpandJob job{&input, this,
                             [](void*) -> uint16_t { return 0; },  // all input is in the window
                             [](void* c, const uint8_t* bytes, uint16_t count) -> uint16_t {
                                 auto& self = *static_cast<ObjectExpand*>(c);
                                 // The nested run comes before the outer bytes are copied, so if
                                 // it disturbed the buffer behind bytes, the damage would show in
                                 // output.
                                 if (++self.writes == self.run_inside_at) self.inside();
                                 self.output.insert(self.output.end(), bytes, bytes + count);
                                 return 0;
                             }};
        EXPECT_EQ(morva::expand_stream(decoder, job).code, morva::RESULT_OK);
        return output;
    }
};

// Two of each kind, so that one stream can run inside another of the same direction. The
// destructor frees them however the test is left.
struct Objects {
    morva::CompressorState* c1 = morva::new_compressor();
    morva::CompressorState* c2 = morva::new_compressor();
    morva::DecoderState* d1 = morva::new_decoder();
    morva::DecoderState* d2 = morva::new_decoder();
    ~Objects() {
        morva::free_compressor(c1);
        morva::free_compressor(c2);
        morva::free_decoder(d1);
        morva::free_decoder(d2);
    }
};

TEST(EngineObjects, AStreamRunInsideAnothersCallbackLeavesBothAsTheSerialEntry) {
    const Bytes outer = text_sample(300000, 7);
    // The inner source is 40000 random bytes followed by 90000 of text, so its contents differ in
    // kind from the outer text and state leaking between the two would change a stream.
    Bytes inner = random_bytes(40000, 3);
    const Bytes text = text_sample(90000, 11);
    inner.insert(inner.end(), text.begin(), text.end());
    // The serial results are made first and serve as the reference for both object runs.
    const CompressRun outer_serial = compress(outer);
    const CompressRun inner_serial = compress(inner);

    Objects o;
    ObjectCompress inner_run;
    inner_run.source = &inner;
    Bytes inner_stream;
    ObjectCompress outer_run;
    outer_run.source = &outer;
    outer_run.run_inside_at = 20;  // well inside the outer stream's scan
    outer_run.inside = [&] { inner_stream = inner_run.run(*o.c2); };
    const Bytes outer_stream = outer_run.run(*o.c1);
    EXPECT_EQ(outer_stream, outer_serial.stream);
    EXPECT_EQ(inner_stream, inner_serial.stream);
    // Equal reports show that the streams also grew in the same steps, not just that they ended up
    // equal.
    EXPECT_EQ(outer_run.progress, outer_serial.progress_out);
    EXPECT_EQ(inner_run.progress, inner_serial.progress_out);

    // The same for expansion, inside the outer stream's second window.
    ObjectExpand inner_expand;
    inner_expand.stream = &inner_stream;
    Bytes inner_back;
    ObjectExpand outer_expand;
    outer_expand.stream = &outer_stream;
    outer_expand.run_inside_at = 2;
    // inner_stream was filled during the outer compression above, so this part depends on that
    // callback having run.
    outer_expand.inside = [&] { inner_back = inner_expand.run(*o.d2); };
    EXPECT_EQ(outer_expand.run(*o.d1), outer);
    EXPECT_EQ(inner_back, inner);
}

// Runs on threads at once; the threaded test binaries also run under ThreadSanitizer.
TEST(EngineObjects, StreamsOnThreadsGiveTheSerialBytes) {
    constexpr int THREADS = 4;
    std::vector<Bytes> sources;
    std::vector<Bytes> serial;
    for (int i = 0; i < THREADS; ++i) {
        // Each thread gets its own length and seed, 120000 to 135000 bytes, so results swapped
        // between threads would not compare equal.
        sources.push_back(text_sample(120000 + 5000 * i, 20 + i));
        // The serial entry goes through the harness's shared variables, so these calls are
        // finished before any thread starts.
        serial.push_back(compress(sources.back()).stream);
    }
    // Sized before the threads start: each one writes just its own element, and no vector grows
    // while another thread uses it.
    std::vector<Bytes> streams(THREADS), back(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        // i is captured by value because the loop changes it while the threads run; everything
        // else is shared by reference.
        threads.emplace_back([&, i] {
            morva::CompressorState* c = morva::new_compressor();
            morva::DecoderState* d = morva::new_decoder();
            ObjectCompress run;
            run.source = &sources[i];
            streams[i] = run.run(*c);
            ObjectExpand expand;
            expand.stream = &streams[i];
            back[i] = expand.run(*d);
            morva::free_compressor(c);
            morva::free_decoder(d);
        });
    }
    // All threads must have ended before their results are read and before the vectors they refer
    // to go away.
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < THREADS; ++i) {
        EXPECT_EQ(streams[i], serial[i]) << i;
        EXPECT_EQ(back[i], sources[i]) << i;
    }
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// A source parsed in parts of `part_size` with `warm_up` bytes of warm-up, joined
// where the parts meet: the meeting joins, and whether the written stream, its
// reports and its reads are those of the serial entry.
struct PartsOutcome {
    size_t joins = 0;
    size_t met = 0;
    bool all_met = false;
    Bytes stream;
    std::vector<uint32_t> progress;
    std::vector<uint16_t> reads;
};

// Parses each part on its own, counts the neighbours that meet, then writes the joined parts in
// two ways: in one go with encode_parts, and as ranges of blocks put together by join_ranges. Both
// must agree even when some parts do not meet; whether the result equals the serial stream is left
// to the caller, who looks at all_met first.
PartsOutcome parse_in_parts(const Bytes& source, uint32_t part_size, uint32_t warm_up, uint16_t index = 300) {
    PartsOutcome out;
    const uint32_t size = static_cast<uint32_t>(source.size());
    std::vector<uint32_t> starts{0};
    // A part starts only where a full part_size still fits, so the remainder goes to the last
    // part. With 700000 bytes and parts of 131072 the starts are 0, 131072, 262144, 393216 and
    // 524288, and the last part has 175712 bytes.
    for (uint32_t b = part_size; b + part_size <= size; b += part_size) starts.push_back(b);
    // Sized once and not resized afterwards, because joined keeps pointers to the elements.
    std::vector<morva::PartParse> parses(starts.size());
    morva::CompressorState* c = morva::new_compressor();
    for (size_t k = 0; k < starts.size(); ++k) {
        const uint32_t start = starts[k];
        // The warm-up begins before the part, except for the first part, which has nothing before
        // it. warm_up must not exceed part_size, or the unsigned subtraction would wrap for the
        // second part; 65536 with parts of 65536 just reaches offset 0. A next start of 0 marks
        // the last part.
        const morva::PartSource part{source.data(), size, start == 0 ? 0 : start - warm_up, start,
                                     k + 1 < starts.size() ? starts[k + 1] : 0, index};
        morva::parse_part(*c, part, parses[k]);
    }
    std::vector<const morva::PartParse*> joined;
    for (size_t k = 0; k < parses.size(); ++k) {
        if (k > 0) {
            ++out.joins;
            if (morva::parts_meet(parses[k - 1], parses[k])) ++out.met;
        }
        joined.push_back(&parses[k]);
    }
    // A source too short for two parts has no joins and so counts as met.
    out.all_met = out.met == out.joins;
    // Room for the whole stream, as the block-full callback below supplies no further block.
    out.stream.assign(source.size() * 2 + 4096, 0);
    morva::OutputWindow window{out.stream.data(), out.stream.data() + out.stream.size(), nullptr};
    const morva::EncodeJob job{&window, &out,
                               [](void*) -> uint16_t { return 0; },
                               [](void* ctx, uint32_t, uint32_t written) -> uint16_t {
                                   static_cast<PartsOutcome*>(ctx)->progress.push_back(written);
                                   return 0;
                               },
                               [](void* ctx, uint16_t count) { static_cast<PartsOutcome*>(ctx)->reads.push_back(count); }};
    const morva::EngineResult r = morva::encode_parts(*c, joined, job);
    out.stream.resize(r.bytes_out);
    EXPECT_EQ(r.bytes_in, size);

    // The same blocks written in ranges of a few blocks each and joined.
    morva::BlockPlan plan;
    morva::plan_blocks(joined, plan);
    // Different range lengths put the seams between different blocks. With 10 blocks and 3 per
    // range the ranges start at 0, 3, 6 and 9, and the min limits the last one to a single block.
    for (size_t per_range : {1, 3, 7}) {
        std::vector<morva::RangeBits> ranges;
        for (size_t first = 0; first < plan.block_starts.size(); first += per_range) {
            ranges.emplace_back();
            morva::encode_range(*c, plan, first, std::min(first + per_range, plan.block_starts.size()), ranges.back());
        }
        PartsOutcome joined_out;
        joined_out.stream.assign(source.size() * 2 + 4096, 0);
        morva::OutputWindow joined_window{joined_out.stream.data(), joined_out.stream.data() + joined_out.stream.size(),
                                          nullptr};
        // The copy keeps the callbacks but needs its own output and context; with the old context
        // the reports and reads would be appended to out, the very lists they are compared with.
        morva::EncodeJob joined_job = job;
        joined_job.output = &joined_window;
        joined_job.context = &joined_out;
        const morva::EngineResult j = morva::join_ranges(plan, ranges, joined_job);
        joined_out.stream.resize(j.bytes_out);
        EXPECT_EQ(j.bytes_in, r.bytes_in) << per_range;
        // Compared inside EXPECT_TRUE so that a mismatch does not print whole streams.
        EXPECT_TRUE(joined_out.stream == out.stream) << per_range;
        EXPECT_EQ(joined_out.progress, out.progress) << per_range;
        EXPECT_EQ(joined_out.reads, out.reads) << per_range;
    }
    morva::free_compressor(c);
    return out;
}

// The serial entry's reads of the source, by size asked.
std::vector<uint16_t> serial_reads(const Bytes& source) {
    struct Count {
        const Bytes* source;
        size_t taken = 0;
        std::vector<uint16_t> reads;
    } count{&source, 0, {}};
    // The same allowance as in parse_in_parts, for the same reason.
    Bytes block(source.size() * 2 + 4096);
    morva::OutputWindow window{block.data(), block.data() + block.size(), nullptr};
    morva::CompressorState* c = morva::new_compressor();
    // Index 300 is also the default of compress and parse_in_parts; the three results are
    // comparable only while these agree.
    morva::compress_stream(*c, morva::CompressJob{300, &window, &count,
                                                  [](void* ctx, uint8_t* buffer, uint16_t n) -> uint16_t {
                                                      auto& self = *static_cast<Count*>(ctx);
                                                      // Records the size asked for, not the size returned,
                                                      // so a short read at the end of the source still
                                                      // appears with its full request.
                                                      self.reads.push_back(n);
                                                      size_t k = std::min<size_t>(n, self.source->size() - self.taken);
                                                      std::memcpy(buffer, self.source->data() + self.taken, k);
                                                      self.taken += k;
                                                      return static_cast<uint16_t>(k);
                                                  },
                                                  [](void*) -> uint16_t { return 0; },
                                                  [](void*, uint32_t, uint32_t) -> uint16_t { return 0; }});
    morva::free_compressor(c);
    return count.reads;
}

TEST(EngineParts, JoinedPartsGiveTheSerialStreamWhereverTheyMeet) {
    Bytes runs;  // long runs and repeats: full-length matches unlink chain entries
    for (int i = 0; runs.size() < 600000; ++i) {
        // Every third piece is a run of one byte value and the others are text: 5000 zeros, 3011
        // and 3022 bytes of text, then 5111 bytes of value 3. The growing lengths keep the pieces
        // from lining up with the part starts in a regular way.
        const Bytes piece = i % 3 == 0 ? Bytes(5000 + 37 * i, static_cast<uint8_t>(i)) : text_sample(3000 + 11 * i, i);
        runs.insert(runs.end(), piece.begin(), piece.end());
    }
    // The change from random bytes to text at offset 150000 falls inside a part for all three part
    // sizes used below.
    Bytes mixed = random_bytes(150000, 5);
    const Bytes text = text_sample(450000, 6);
    mixed.insert(mixed.end(), text.begin(), text.end());
    // A random period of 250 bytes: full-length matches back to back, whose phase a
    // parse keeps for good, so a part parse started elsewhere never meets the serial one.
    const Bytes period = random_bytes(250, 8);
    Bytes periodic;
    while (periodic.size() < 600000) periodic.insert(periodic.end(), period.begin(), period.end());
    struct Case {
        const char* what;
        Bytes source;
        bool meets;  // with the front's warm-up
    } cases[] = {{"text", text_sample(700000, 4), true}, {"runs", runs, true}, {"mixed", mixed, true},
                 {"periodic", periodic, false}};
    for (const Case& c : cases) {
        const CompressRun serial = compress(c.source);
        const std::vector<uint16_t> reads = serial_reads(c.source);
        for (uint32_t part : {65536u, 98304u, 131072u}) {
            for (uint32_t warm_up : {32768u, 65536u}) {
                const PartsOutcome parts = parse_in_parts(c.source, part, warm_up);
                // The shortest sources have 600000 bytes, which at parts of 131072 gives 4 parts
                // and 3 joins, so this just holds. Shorter sources or larger parts would need a
                // new bound.
                ASSERT_GT(parts.joins, 2u) << c.what;
                if (!parts.all_met) continue;  // the caller parses the stream as a whole
                EXPECT_EQ(parts.stream, serial.stream) << c.what << " " << part << " " << warm_up;
                EXPECT_EQ(parts.progress, serial.progress_out) << c.what << " " << part << " " << warm_up;
                EXPECT_EQ(parts.reads, reads) << c.what << " " << part << " " << warm_up;
            }
        }
        // The loop above skips parses that do not meet, so on its own it could pass without
        // comparing anything. This pins the outcome for one combination: the first three sources
        // must meet there, and the periodic one must not.
        EXPECT_EQ(parse_in_parts(c.source, 131072, 65536).all_met, c.meets) << c.what;
    }
}

}  // namespace
}  // namespace engine_test
