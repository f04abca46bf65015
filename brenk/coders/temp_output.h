// Where the LZW coder's output waits until the method is chosen.
//
// The bytes stay in memory while they fit; when the buffer is full it is
// spilled whole into the compression temporary file, which the program
// creates on the first spill. If the method wins, everything is copied to
// the archive, spilled part first, garbled on the way. Nothing is garbled
// while it waits: the choice may still fall on another method.
#pragma once

#include <cstddef>
#include <cstdint>

#include "brenk/coders/coders.h"
#include "brenk/coders/garble.h"

namespace brenk {

class TempOutput {
public:
    TempOutput(std::uint8_t* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    // Empties the buffer for a new file; host receives the spills.
    void start(Host& host) {
        host_ = &host;
        used_ = 0;
        spilled_ = false;
    }

    void write(const std::uint8_t* bytes, std::size_t count) {
        while (count > capacity_ - used_) {
            const std::size_t room = capacity_ - used_;
            copy_in(bytes, room);
            bytes += room;
            count -= room;
            host_->temp_spill(buffer_, capacity_);
            spilled_ = true;
            used_ = 0;
        }
        copy_in(bytes, count);
    }

    bool spilled() const { return spilled_; }

    // Appends all bytes written since start() to the archive, garbled, reading
    // the spilled part back through scratch.
    void copy_to_output(Garbler& garbler, std::uint8_t* scratch, std::size_t scratch_size);

private:
    void copy_in(const std::uint8_t* bytes, std::size_t count);

    Host* host_ = nullptr;
    std::uint8_t* buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool spilled_ = false;
};

}  // namespace brenk
