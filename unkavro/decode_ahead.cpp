// The worker's side of members decoded ahead: a MemberStream over memory.
#include "unkavro/decode_ahead.h"

#include <cstring>
#include <new>

#include "unkavro/crc32.h"

namespace unkavro {

namespace {

// Serves the data in staging-sized pieces, as the archive stream does, and
// counts a member whose data the archive cuts short as having more to come:
// such data never end where the method stops.
class MemoryStream final : public MemberStream {
public:
    explicit MemoryStream(DecodeJob& job) : job_(job), out_(job.result) {}

    void announce(MemberAction action) override { out_.action = action; }
    void start_input(uint32_t compressed_size) override {
        declared_ = compressed_size;
        pos_ = 0;
        put_ = 0;
    }
    bool input_remains() const override { return pos_ < job_.input.size() || job_.input.size() < declared_; }
    uint16_t fill_input() override {
        const size_t left = job_.input.size() - pos_;
        const uint16_t n = static_cast<uint16_t>(left < STAGING_SIZE ? left : STAGING_SIZE);
        if (n == 0) return 0;
        std::memcpy(staging_.data, job_.input.data() + pos_, n);
        pos_ += n;
        staging_.count = n;
        staging_.pos = 0;
        return n;
    }
    void put_output(const uint8_t* bytes, uint32_t count) override {
        out_.crc = crc32_add_block(job_.crc_wide_form, out_.crc, bytes, count);
        if (job_.keep_output) out_.output.insert(out_.output.end(), bytes, bytes + count);
        put_ += count;
    }
    void flush_output() override { out_.events.push_back({put_, DecodeEvent::Kind::flush}); }
    void report_bad_data(bool line_end_first) override {
        out_.events.push_back(
            {put_, line_end_first ? DecodeEvent::Kind::bad_data_after_line_end : DecodeEvent::Kind::bad_data});
    }

private:
    DecodeJob& job_;
    DecodedMember& out_;
    uint32_t declared_ = 0;
    size_t pos_ = 0;
    uint32_t put_ = 0;  // output bytes passed on so far
};

}  // namespace

void decode_member(DecodeJob& job) {
    try {
        if (job.decrypting) decrypt_block(job.keys, job.input.data(), static_cast<uint32_t>(job.input.size()));
        if (job.keep_output) job.result.output.reserve(job.params.uncompressed_size);
        MemoryStream stream(job);
        switch (job.params.method) {
            case 1: unshrink(stream, job.params); break;
            case 6: explode(stream, job.params); break;
            default: unreduce(stream, job.params); break;
        }
        job.result.emitted = stream.emitted;
        job.result.damaged = stream.damaged;
        job.result.bad_data_reported = stream.bad_data_reported;
    } catch (const std::bad_alloc&) {
        job.failed = true;  // decoded again at its turn, by the serial path
    }
    job.done.set();
}

}  // namespace unkavro
