// Public face of the MORVA compression engine.
//
// The engine owns no files: the front moves every byte through callbacks and two
// windows that it owns. A stream runs in a CompressorState or a DecoderState, an
// object that holds everything of one stream at a time; objects share nothing, so
// several streams run at once on several threads, one per object. The entries
// without an object (compress_stream, expand_stream) run the one object of the
// serial path over the areas the front handed in once per run; they may not be
// re-entered, and callbacks must not call the engine. A callback result of
// CALLBACK_ABORT ends the run at once with RESULT_ABORTED: nothing is read,
// written or called after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morva {

inline constexpr uint16_t CALLBACK_ABORT = 0xFFFF;

enum : uint16_t {
    RESULT_OK = 0,       // done
    RESULT_EMPTY = 1,    // compressor: the first read gave 0 bytes; nothing written
    RESULT_ABORTED = 2,  // a callback returned CALLBACK_ABORT
    RESULT_DAMAGED = 3,  // decoder: the stream breaks a rule of the format
};

// Work area sizes in bytes (minimums; the front allocates them).
inline constexpr uint32_t COMPRESS_TOKEN_AREA = 25600;
inline constexpr uint32_t COMPRESS_HASH_AREA = 32768;
inline constexpr uint32_t COMPRESS_WINDOW_AREA = 33024;
inline constexpr uint32_t COMPRESS_CHAIN_AREA = 65536;
inline constexpr uint32_t EXPAND_TABLE_AREA = 25600;
inline constexpr uint32_t EXPAND_WINDOW_AREA = 33024;

// The front's output block. The engine stores bytes at write_ptr and calls
// block_full as soon as a stored byte brings write_ptr to end_ptr; the callback
// hands the bytes on and sets fresh pointers, which the engine reads back.
struct OutputWindow {
    uint8_t* write_ptr;
    uint8_t* end_ptr;
    uint16_t (*block_full)();
};

// The front's input buffer. refill is called once at the start of expand_stream and
// whenever a taken byte brings read_ptr to end_ptr; a refill that supplies nothing
// leaves both pointers as they were.
struct InputWindow {
    const uint8_t* read_ptr;
    const uint8_t* end_ptr;
    uint16_t (*refill)();
};

struct CompressParams {
    uint8_t method;               // copied in, never read
    uint16_t compression_index;   // most chain candidates per search, at least 1
    OutputWindow* output;
    // Places up to count bytes at buffer; fewer than count means the source ended.
    uint16_t (*read_source)(uint8_t* buffer, uint16_t count);
    // Told the running counts after every block; CALLBACK_ABORT aborts.
    uint16_t (*report_progress)(uint32_t bytes_read, uint32_t bytes_written);
};

struct ExpandParams {
    uint8_t reserved;             // set to 0, never read
    InputWindow* input;
    // Called with 32,768 bytes each time the window fills, and once at the end with
    // the rest (not for 0). Its result is ignored.
    uint16_t (*write_output)(const uint8_t* bytes, uint16_t count);
    uint16_t (*report_progress)(uint32_t bytes_read, uint32_t bytes_written);  // never called
};

struct EngineResult {
    uint16_t code;
    uint32_t bytes_in;
    uint32_t bytes_out;
};

// areas: token, hash, window, chain (sizes above), each aligned to 16 bytes like a
// paragraph block. Once per run.
void set_compress_areas(uint8_t* const areas[4]);
const EngineResult* compress_stream(const CompressParams* params);

// areas: table, window, each aligned to 16 bytes. Once per run.
void set_expand_areas(uint8_t* const areas[2]);
const EngineResult* expand_stream(const ExpandParams* params);

// One stream's callbacks with the context they are handed. The output window's and
// the input window's own callbacks are not used by these entries.
struct CompressJob {
    uint16_t compression_index;   // most chain candidates per search, at least 1
    OutputWindow* output;         // write_ptr and end_ptr only
    void* context;
    uint16_t (*read_source)(void* context, uint8_t* buffer, uint16_t count);
    uint16_t (*block_full)(void* context);
    uint16_t (*report_progress)(void* context, uint32_t bytes_read, uint32_t bytes_written);
};

struct ExpandJob {
    InputWindow* input;           // read_ptr and end_ptr only
    void* context;
    uint16_t (*refill)(void* context);
    uint16_t (*write_output)(void* context, const uint8_t* bytes, uint16_t count);
};

// Compressor and decoder objects with their work areas on the ordinary heap (not
// the front's memory blocks). An object runs one stream at a time; its result
// holds the same codes and counts as the entries above give.
struct CompressorState;
struct DecoderState;

CompressorState* new_compressor();
void free_compressor(CompressorState* compressor);
EngineResult compress_stream(CompressorState& compressor, const CompressJob& job);

DecoderState* new_decoder();
void free_decoder(DecoderState* decoder);
EngineResult expand_stream(DecoderState& decoder, const ExpandJob& job);

// A stream parsed in parts on several threads, then written as one.
//
// A part's parse starts WARM_UP bytes or more before its own bytes, with an empty
// history, and is checked against the parse of the part before it: at the first
// refill of both scans, at or past the part's start, where no match is pending,
// both note their whole search state (the position, the valid bytes and every
// chain). When the two are equal, the later parse goes on exactly as the serial
// parse would from there, so the tokens of the earlier part up to that point and
// of the later part from it are the serial stream's tokens. When they differ the
// caller parses the stream as a whole. Tokens are kept with the reads of the
// source between them, so that the written stream reports its progress, and the
// caller sees its reads, as compress_stream would.
inline constexpr uint32_t PART_ALIGN = 32768;  // part starts and parse starts

struct PartSource {
    const uint8_t* bytes;         // the whole source
    uint32_t size;
    uint32_t parse_start;         // a multiple of PART_ALIGN, below the part's start
    uint32_t part_start;          // 0 for the first part (parse_start 0 then)
    uint32_t part_end;            // the next part's start; 0 for the last part
    uint16_t compression_index;
};

// The search state noted at a part's start or end.
struct PartPoint {
    bool noted = false;
    uint32_t position = 0;        // the scan position in the source
    uint32_t valid_end = 0;       // the end of the bytes read
    bool input_ended = false;
    uint32_t tokens = 0;          // tokens before it
    uint32_t token_units = 0;     // their length in PartParse::tokens
    uint32_t reads = 0;           // reads before it
    std::vector<uint16_t> chains;
};

struct PartRead {
    uint32_t tokens;              // tokens emitted before the read
    uint32_t bytes_in;            // bytes read from the source after it
    uint16_t count;               // bytes asked for
};

struct PartParse {
    // A literal is its byte; a match is 256 + its length, then its distance - 1.
    std::vector<uint16_t> tokens;
    uint32_t token_count = 0;
    std::vector<PartRead> reads;
    PartPoint start;              // noted for every part but the first
    PartPoint end;                // noted for every part but the last
};

void parse_part(CompressorState& compressor, const PartSource& source, PartParse& parse);
// Whether the parse of `later` from its start point continues `earlier` exactly.
bool parts_meet(const PartParse& earlier, const PartParse& later);

struct EncodeJob {
    OutputWindow* output;         // write_ptr and end_ptr only
    void* context;
    uint16_t (*block_full)(void* context);
    uint16_t (*report_progress)(void* context, uint32_t bytes_read, uint32_t bytes_written);
    // Each read compress_stream would have made of the source, in its place.
    void (*source_read)(void* context, uint16_t count);
};

// Writes the joined parts (each part from the previous one's end point) as one
// stream, with the result compress_stream gives.
EngineResult encode_parts(CompressorState& compressor, const std::vector<const PartParse*>& parts,
                          const EncodeJob& job);

// The joined parts written on several threads: plan_blocks cuts the tokens into
// the stream's blocks (a block's end depends on the tokens alone), encode_range
// writes a range of blocks on its own bits, and join_ranges puts the ranges' bits
// one after the other, with the reports and reads in their places: the stream,
// reports and reads of encode_parts.
struct TokenCursor {
    uint32_t part = 0;            // index into the joined parts
    uint32_t unit = 0;            // into that part's tokens
    uint32_t token = 0;           // the stream's token number
};

struct BlockPlan {
    std::vector<const PartParse*> parts;
    std::vector<TokenCursor> block_starts;  // the first token of each block
    TokenCursor end;
    std::vector<PartRead> reads;  // every read, tokens counted in the stream
};

struct RangeBits {
    std::vector<uint8_t> bytes;   // whole bytes of the range's bits
    uint32_t tail = 0;            // then this many more bits (below 8)...
    uint8_t tail_bits = 0;        // ...at the top of this byte
    uint64_t bits = 0;            // all of them (the last range: with the end marker, unpadded)
    struct Report {
        uint32_t token;           // the token that ended the block (the stream's count at the end)
        uint64_t bits;            // the range's bits at the report
    };
    std::vector<Report> reports;
};

void plan_blocks(const std::vector<const PartParse*>& parts, BlockPlan& plan);
// Blocks [first, end) of the plan; the last range (end == block count) ends the stream.
void encode_range(CompressorState& compressor, const BlockPlan& plan, size_t first, size_t end, RangeBits& bits);
EngineResult join_ranges(const BlockPlan& plan, const std::vector<RangeBits>& ranges, const EncodeJob& job);

}  // namespace morva
