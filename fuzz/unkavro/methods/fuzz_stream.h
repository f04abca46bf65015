// MemberStream over the fuzz input. The first bytes choose the member's flags,
// uncompressed size and staging fill size; the rest is the member data. Checks
// the promises a method makes whatever its input: the output never passes the
// uncompressed size, and the output is flushed once.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "unkavro/methods/member_io.h"

namespace methods_fuzz {

class FuzzStream : public unkavro::MemberStream {
public:
    FuzzStream(const uint8_t* data, size_t size, uint16_t fill) : data_(data), size_(size), fill_(fill) {}

    void announce(unkavro::MemberAction) override {}
    void start_input(uint32_t compressed_size) override {
        left_ = compressed_size < size_ ? compressed_size : size_;
        next_ = 0;
    }
    bool input_remains() const override { return left_ != 0; }
    uint16_t fill_input() override {
        const uint16_t n = static_cast<uint16_t>(left_ < fill_ ? left_ : fill_);
        std::memcpy(staging_.data, data_ + next_, n);
        next_ += n;
        left_ -= n;
        staging_.count = n;
        staging_.pos = 0;
        return n;
    }
    void put_output(const uint8_t* bytes, uint32_t count) override {
        // Touch every byte so the sanitizer sees reads outside the window.
        for (uint32_t i = 0; i < count; ++i) sum_ += bytes[i];
        total_ += count;
    }
    void flush_output() override { ++flushes_; }
    void report_bad_data(bool) override { ++warnings_; }

    uint64_t total() const { return total_; }
    int32_t flushes() const { return flushes_; }

private:
    const uint8_t* data_;
    size_t size_;
    uint16_t fill_;
    size_t left_ = 0;
    size_t next_ = 0;
    uint64_t total_ = 0;
    uint32_t sum_ = 0;
    int32_t flushes_ = 0;
    int32_t warnings_ = 0;
};

struct FuzzMember {
    unkavro::MethodParams params;
    uint16_t fill;
    const uint8_t* data;
    size_t size;
};

// Header: flags byte, two size bytes, fill byte; the rest is data.
inline bool split_input(const uint8_t* data, size_t size, uint16_t method, FuzzMember& m) {
    if (size < 4) return false;
    m.params.method = method;
    m.params.flags = data[0];
    m.params.uncompressed_size = (static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8)) * 16;
    m.fill = static_cast<uint16_t>(data[3] % 64 == 0 ? unkavro::STAGING_SIZE : data[3] % 64);
    m.data = data + 4;
    m.size = size - 4;
    m.params.compressed_size = static_cast<uint32_t>(m.size);
    return true;
}

inline void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace methods_fuzz
