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
    size_t taken = 0;
    uint32_t reads = 0;
    uint32_t run_inside_at = 0;
    std::function<void()> inside;
    Bytes block = Bytes(1 << 21);
    std::vector<uint32_t> progress;

    Bytes run(morva::CompressorState& compressor) {
        morva::OutputWindow window{block.data(), block.data() + block.size(), nullptr};
        morva::CompressJob job{300, &window, this,
                               [](void* c, uint8_t* buffer, uint16_t count) -> uint16_t {
                                   auto& self = *static_cast<ObjectCompress*>(c);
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
        return Bytes(block.data(), block.data() + result.bytes_out);
    }
};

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
                                 if (++self.writes == self.run_inside_at) self.inside();
                                 self.output.insert(self.output.end(), bytes, bytes + count);
                                 return 0;
                             }};
        EXPECT_EQ(morva::expand_stream(decoder, job).code, morva::RESULT_OK);
        return output;
    }
};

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
    Bytes inner = random_bytes(40000, 3);
    const Bytes text = text_sample(90000, 11);
    inner.insert(inner.end(), text.begin(), text.end());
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
    EXPECT_EQ(outer_run.progress, outer_serial.progress_out);
    EXPECT_EQ(inner_run.progress, inner_serial.progress_out);

    // The same for expansion, inside the outer stream's second window.
    ObjectExpand inner_expand;
    inner_expand.stream = &inner_stream;
    Bytes inner_back;
    ObjectExpand outer_expand;
    outer_expand.stream = &outer_stream;
    outer_expand.run_inside_at = 2;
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
        sources.push_back(text_sample(120000 + 5000 * i, 20 + i));
        serial.push_back(compress(sources.back()).stream);
    }
    std::vector<Bytes> streams(THREADS), back(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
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
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < THREADS; ++i) {
        EXPECT_EQ(streams[i], serial[i]) << i;
        EXPECT_EQ(back[i], sources[i]) << i;
    }
}

}  // namespace
}  // namespace engine_test
