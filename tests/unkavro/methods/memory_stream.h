// MemberStream over memory: compressed bytes from a vector, handed out in staging
// fills of a chosen size (so refills can fall anywhere in a code), output kept
// whole, with a record of what the method announced and reported.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "unkavro/methods/member_io.h"

namespace methods_test {

class MemoryStream : public unkavro::MemberStream {
public:
    explicit MemoryStream(std::vector<uint8_t> input, uint16_t fill_size = unkavro::STAGING_SIZE)
        : input_(std::move(input)), fill_size_(fill_size) {}

    void announce(unkavro::MemberAction action) override {
        actions.push_back(action);
    }
    void start_input(uint32_t compressed_size) override {
        left_ = std::min<uint64_t>(compressed_size, input_.size());
        next_ = 0;
        ++begins;
    }
    bool input_remains() const override { return left_ != 0; }
    uint16_t fill_input() override {
        const uint16_t n = static_cast<uint16_t>(std::min<uint64_t>(left_, fill_size_));
        std::copy_n(input_.data() + next_, n, staging_.data);
        next_ += n;
        left_ -= n;
        staging_.count = n;
        staging_.pos = 0;
        return n;
    }
    void put_output(const uint8_t* bytes, uint32_t count) override {
        output.insert(output.end(), bytes, bytes + count);
        ++output_calls;
    }
    void flush_output() override { ++flushes; }
    void report_bad_data(bool line_end_first) override {
        bad_data.push_back(line_end_first);
    }

    std::vector<uint8_t> output;
    std::vector<unkavro::MemberAction> actions;
    std::vector<bool> bad_data;  // one entry per warning: whether a line end came first
    int32_t begins = 0;
    int32_t flushes = 0;
    int32_t output_calls = 0;

private:
    std::vector<uint8_t> input_;
    uint16_t fill_size_;
    uint64_t left_ = 0;
    size_t next_ = 0;
};

}  // namespace methods_test
