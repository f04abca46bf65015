// The program's side of the coders, in memory: the file being compressed, an
// input buffer of a chosen size with the refill and reuse rules, the archive,
// the compression temporary file and the console. Each entry gets a 29-byte
// header, so the output is an ARC archive once END_MARKER is appended.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "tests/support/arc_reader.h"
#include "brenk/coders/coders.h"

namespace coders_test {

class MemoryHost : public brenk::Host {
public:
    explicit MemoryHost(std::size_t input_buffer_size = 63488) : buffer_size_(input_buffer_size) {}

    // Starts a new file: the state the program leaves before compress_file.
    void open(std::string contents, std::string name = "FILE") {
        file_ = std::move(contents);
        name_ = std::move(name);
        file_pos_ = 0;
        buffer_.clear();
        buffer_pos_ = 0;
        near_end_ = false;
        temp_file_.clear();
        temp_read_pos_ = 0;
        spills = 0;
        disk_reads = 0;
        reuses = 0;
        console.clear();
    }

    std::size_t read_block(std::uint8_t* dst, std::size_t max) override {
        if (buffer_pos_ == buffer_.size()) {
            const std::size_t n = std::min(buffer_size_, file_.size() - file_pos_);
            buffer_.assign(file_, file_pos_, n);
            buffer_pos_ = 0;
            file_pos_ += n;
            ++disk_reads;
            if (n < 4096) near_end_ = true;
            if (n > 0) last_fill_ = buffer_;
        }
        const std::size_t n = std::min(max, buffer_.size() - buffer_pos_);
        std::memcpy(dst, buffer_.data() + buffer_pos_, n);
        buffer_pos_ += n;
        return n;
    }
    bool near_end() const override { return near_end_; }
    void rewind_input(std::uint32_t file_length) override {
        if (on_rewind) on_rewind(file_);
        if (buffer_size_ >= file_length) {
            // The one fill held the whole file; the final empty read did not
            // overwrite the memory.
            ++reuses;
            buffer_ = last_fill_;
            buffer_pos_ = 0;
        } else {
            file_pos_ = 0;
            buffer_.clear();
            buffer_pos_ = 0;
        }
    }
    void seek_input_start() override {
        if (on_rewind) on_rewind(file_);
        file_pos_ = 0;
    }
    std::size_t read_input_direct(std::uint8_t* dst, std::size_t max) override {
        const std::size_t n = std::min(max, file_.size() - file_pos_);
        std::memcpy(dst, file_.data() + file_pos_, n);
        file_pos_ += n;
        ++disk_reads;
        return n;
    }

    void out_write(const std::uint8_t* bytes, std::size_t count) override {
        archive.append(reinterpret_cast<const char*>(bytes), count);
    }
    std::uint32_t out_position() override { return static_cast<std::uint32_t>(archive.size()); }
    void out_patch_u32(std::uint32_t position, std::uint32_t value) override {
        for (int i = 0; i < 4; ++i) archive.at(position + i) = static_cast<char>(value >> (8 * i));
        ++patches;
    }
    void write_header(const brenk::EntryResult& f) override {
        archive += arc_test::entry_header(f.method, name_, f.size, f.crc, f.length);
    }

    void temp_spill(const std::uint8_t* bytes, std::size_t count) override {
        temp_file_.append(reinterpret_cast<const char*>(bytes), count);
        ++spills;
    }
    void temp_rewind() override { temp_read_pos_ = 0; }
    std::size_t temp_read(std::uint8_t* dst, std::size_t max) override {
        const std::size_t n = std::min(max, temp_file_.size() - temp_read_pos_);
        std::memcpy(dst, temp_file_.data() + temp_read_pos_, n);
        temp_read_pos_ += n;
        return n;
    }

    void put_text(std::string_view text) override { console += text; }
    void put_line(std::string_view text) override {
        console += text;
        console += "\r\n";
    }
    void put_ratio(std::uint32_t length, std::uint32_t size) override {
        // Saving in percent, two digits; a length of 0 shows a saving of 0.
        const auto saving = length == 0 ? std::uint16_t{0}
                                        : static_cast<std::uint16_t>(100 - std::uint64_t{size} * 100u / length);
        const unsigned tens = saving / 10;
        console += tens == 0 ? ' ' : static_cast<char>('0' + tens % 10);
        console += static_cast<char>('0' + saving % 10);
        console += '%';
    }

    // Called on every rewind and on the stored copy's seek: lets a test
    // change the file between the passes.
    std::function<void(std::string&)> on_rewind;

    std::string archive;
    std::string console;
    int spills = 0;
    int disk_reads = 0;
    int reuses = 0;
    int patches = 0;

private:
    std::size_t buffer_size_;
    std::string file_;
    std::string name_;
    std::size_t file_pos_ = 0;
    std::string buffer_;
    std::string last_fill_;
    std::size_t buffer_pos_ = 0;
    bool near_end_ = false;
    std::string temp_file_;
    std::size_t temp_read_pos_ = 0;
};

}  // namespace coders_test
