/*
 * Fills the waiting buffer and later sends the spilled file and then the buffer to the archive,
 * with one garbler whose password position runs on from the first part into the second.
 */
#include "brenk/coders/temp_output.h"

#include <cstring>

namespace brenk {

void TempOutput::copy_in(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    std::memcpy(buffer_ + used_, bytes, count);
    used_ += count;
}

void TempOutput::copy_to_output(Garbler& garbler, std::uint8_t* scratch, std::size_t scratch_size) {
    if (spilled_) {
        host_->temp_rewind();
        for (;;) {
            const std::size_t n = host_->temp_read(scratch, scratch_size);
            if (n == 0) break;
            garbler.apply(scratch, n);
            host_->out_write(scratch, n);
        }
    }
    garbler.apply(buffer_, used_);
    host_->out_write(buffer_, used_);
    used_ = 0;
}

}  // namespace brenk
