// The services a decompression method draws on while it expands one member.
//
// The methods never touch a file, a handle or a message: compressed bytes come to
// them through the 2,048-byte staging buffer, which fill_input() refills from the
// archive (decrypting on the way), and their output leaves through put_output(),
// which runs the CRC-32 and writes to the chosen target. The stream layer of the
// program implements this interface; tests and fuzz targets implement it over
// memory. Virtual calls happen once per 2,048 input bytes or per output block,
// never per byte.
#pragma once

#include <cstdint>

namespace unkavro {

inline constexpr uint16_t STAGING_SIZE = 2048;

// Staging buffer between the archive input area and a method.
struct Staging {
    uint8_t data[STAGING_SIZE];
    uint16_t count = 0;  // bytes held
    uint16_t pos = 0;    // next byte to take
};

// The window that unreduce and explode write into: W bytes of history (4,096 or
// 8,192), output from W on, passed on at the 16,384 mark; one copy may run up to
// 385 bytes past the mark.
inline constexpr uint32_t WINDOW_TURN = 16384;
inline constexpr uint32_t WINDOW_MARGIN = 386;
struct SlidingWindow {
    uint8_t data[WINDOW_TURN + WINDOW_MARGIN];
};

// The action line a method announces before it starts.
enum class MemberAction : uint8_t { extracting, unshrinking, unreducing, exploding };

// What the method knows of the member: nothing else of the ZIP entry reaches it.
struct MethodParams {
    uint16_t method = 0;            // 1 shrunk, 2..5 reduced, 6 imploded
    uint16_t flags = 0;             // general purpose bit flags
    uint32_t compressed_size = 0;   // already less the 12-byte encryption header
    uint32_t uncompressed_size = 0;
};

class MemberStream {
public:
    virtual ~MemberStream() = default;

    // announce_member with the method's action message.
    virtual void announce(MemberAction action) = 0;
    // Starts a member: empties the staging buffer, sets expected_size and clears
    // the output count and the damage mark, then lets the stream set up its input.
    void begin_input(uint32_t compressed_size, uint32_t expected) {
        staging_.count = 0;
        staging_.pos = 0;
        expected_size = expected;
        emitted = 0;
        damaged = false;
        bad_data_reported = false;
        start_input(compressed_size);
    }
    // Sets compressed_left to the compressed size and empties the input area.
    virtual void start_input(uint32_t compressed_size) = 0;
    // Whether member bytes are left that have not yet been moved into staging().
    virtual bool input_remains() const = 0;
    // Refills staging() (count = bytes moved in, pos = 0); returns that count,
    // 0 at the end of the member's data.
    virtual uint16_t fill_input() = 0;
    // Appends output bytes (CRC-32 and the target happen behind this).
    virtual void put_output(const uint8_t* bytes, uint32_t count) = 0;
    // Passes on what the output area holds.
    virtual void flush_output() = 0;
    // The bad-data warning; with line_end_first a line end is written before it.
    virtual void report_bad_data(bool line_end_first) = 0;

    // A method that finds its data damaged: the member is marked and warned about.
    void bad_data(bool line_end_first) {
        damaged = true;
        bad_data_reported = true;
        report_bad_data(line_end_first);
    }

    Staging& staging() { return staging_; }
    SlidingWindow& window() { return window_; }

    // Next staged byte, refilling when empty; -1 at the end of the member's data.
    int next_input_byte() {
        if (staging_.pos == staging_.count) {
            if (fill_input() == 0) return -1;
        }
        return staging_.data[staging_.pos++];
    }

    // Every method's output passes here, in blocks, with the clip at the member's
    // uncompressed size: no byte past it is written. Output that would go on past
    // it marks the member damaged, as does data that end before it (emitted is
    // then short of expected_size) or go on after it (see check_data_end).
    uint32_t expected_size = 0;
    uint32_t emitted = 0;
    bool damaged = false;
    bool bad_data_reported = false;  // the method has warned already
    void emit_output(const uint8_t* bytes, uint32_t n) {
        if (static_cast<uint64_t>(emitted) + n > expected_size) {
            n = expected_size - emitted;
            damaged = true;
        }
        emitted += n;
        if (n != 0) put_output(bytes, n);
    }
    // The member came out whole: exactly its uncompressed size, from data that
    // ended there.
    bool output_whole() const { return !damaged && emitted == expected_size; }

protected:
    Staging staging_;
    SlidingWindow window_;
};

// The methods: each expands one member completely (announce, input set-up,
// decoding, final emit and flush_output) and reports bad data through the stream.
void unshrink(MemberStream& io, const MethodParams& params);
void unreduce(MemberStream& io, const MethodParams& params);
void explode(MemberStream& io, const MethodParams& params);

}  // namespace unkavro
