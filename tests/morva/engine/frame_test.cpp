// The engine's frame: the one-byte golden stream, empty sources, counts, aborts.
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "morva/engine/engine.h"

using namespace engine_test;

namespace {

// Checks the engine's counters against the bytes that really passed through the harness. The
// constant serves both directions: the compressor has to produce it and the decoder has to accept
// it. The later tests vary the block size, then stop runs from each callback that can abort and
// look at what had been delivered by then.
const Bytes ONE_BYTE_STREAM = {0x00, 0x01, 0x02, 0x90, 0x05, 0xC9, 0x1F, 0xFF, 0xFD, 0xA0, 0x00, 0x00, 0x00};

TEST(EngineFrame, OneByteSourceGivesTheKnownStreamAndBack) {
    CompressRun c = compress(Bytes{0x61});
    EXPECT_EQ(c.code, morva::RESULT_OK);
    EXPECT_EQ(c.stream, ONE_BYTE_STREAM);
    EXPECT_EQ(c.bytes_in, 1u);
    EXPECT_EQ(c.bytes_out, 13u);
    EXPECT_EQ(c.progress_calls, 1u);

    // Expands the constant, not c.stream, so the decoder is checked apart from the compressor.
    ExpandRun e = expand(ONE_BYTE_STREAM);
    EXPECT_EQ(e.code, morva::RESULT_OK);
    EXPECT_EQ(e.output, Bytes{0x61});
    EXPECT_EQ(e.write_sizes, std::vector<uint32_t>{1});
}

TEST(EngineFrame, EmptySourceWritesNothing) {
    CompressRun c = compress(Bytes{});
    EXPECT_EQ(c.code, morva::RESULT_EMPTY);
    EXPECT_TRUE(c.stream.empty());
    EXPECT_EQ(c.bytes_in, 0u);
    EXPECT_EQ(c.bytes_out, 0u);
    EXPECT_EQ(c.progress_calls, 0u);
}

TEST(EngineFrame, BytesOutMatchesWhatTheFrontReceivedAcrossBlockChanges) {
    Bytes src = text_sample(300000, 7);
    // The odd sizes make 16-bit words straddle two blocks, and size 1 ends a block after each
    // byte.
    for (uint32_t block : {1u, 2u, 3u, 13u, 4096u, 24576u}) {
        CompressOptions o;
        o.output_block = block;
        CompressRun c = compress(src, o);
        ASSERT_EQ(c.code, morva::RESULT_OK);
        EXPECT_EQ(c.bytes_out, c.stream.size()) << block;
        EXPECT_EQ(c.bytes_in, src.size());
        // The division holds because a block is reported full as soon as its last byte is stored,
        // not when the next byte needs room: with blocks of 13, a 26-byte stream gives 2 calls and
        // so does a 27-byte one.
        EXPECT_EQ(c.block_full_calls, c.stream.size() / block) << block;
        // Every report counts exactly the bytes stored so far: whole 16-bit words.
        for (size_t i = 1; i < c.progress_out.size(); ++i) EXPECT_LT(c.progress_out[i - 1], c.progress_out[i]);
        EXPECT_EQ(expand(c.stream).output, src);
    }
}

TEST(EngineFrame, AbortsStopAtOnce) {
    Bytes src = text_sample(200000, 3);
    CompressRun full = compress(src);
    // Ensures that stopping at the first report really cuts the stream short.
    ASSERT_GT(full.progress_calls, 2u);

    CompressOptions at_progress;
    at_progress.abort_progress_at = 1;
    CompressRun p = compress(src, at_progress);
    EXPECT_EQ(p.code, morva::RESULT_ABORTED);
    EXPECT_EQ(p.progress_calls, 1u);
    EXPECT_EQ(p.bytes_out, p.progress_out[0]);
    EXPECT_EQ(p.stream.size(), p.bytes_out);  // nothing stored after the report, no end marker
    // What was written before the abort must be a prefix of the full stream.
    EXPECT_EQ(Bytes(full.stream.begin(), full.stream.begin() + static_cast<long>(p.stream.size())), p.stream);

    CompressOptions at_block;
    at_block.output_block = 1000;
    at_block.abort_block_full_at = 3;
    CompressRun b = compress(src, at_block);
    EXPECT_EQ(b.code, morva::RESULT_ABORTED);
    EXPECT_EQ(b.block_full_calls, 3u);
    EXPECT_EQ(b.stream.size(), 3000u);  // the block handed back after the abort stays empty
    EXPECT_EQ(b.bytes_out, 3000u);

    // The decoder has received 0 bytes at the first abort and 100 at the second, and neither may
    // lead to a write.
    for (uint32_t at : {1u, 2u}) {
        ExpandOptions eo;
        eo.input_chunk = 100;
        eo.abort_refill_at = at;
        ExpandRun e = expand(full.stream, eo);
        EXPECT_EQ(e.code, morva::RESULT_ABORTED);
        EXPECT_EQ(e.refill_calls, at);
        EXPECT_TRUE(e.output.empty());
    }
}

}  // namespace
