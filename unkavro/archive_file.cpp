// Buffered reading of the archive. The buffer only saves DOS calls: every read
// returns what a direct DOS read at the kept position would.
#include "unkavro/archive_file.h"

#include <cstring>

#include "unkavro/options.h"

namespace unkavro {

// Seeks only when the DOS pointer is not already at position_, and leaves moving position_ to the
// caller. A failed seek or read counts as 0 bytes, so callers cannot tell an error from the end of
// the file.
uint32_t ArchiveFile::read_direct(void* buffer, uint32_t count) {
    if (dos_position_ != position_) {
        const dos::Result<uint32_t> sought = dos::seek_file(handle_, static_cast<int32_t>(position_), dos::SEEK_FROM_START);
        if (!sought.ok()) return 0;
        dos_position_ = position_;
    }
    const dos::Result<uint32_t> got = dos::read_file(handle_, buffer, count);
    const uint32_t n = got.ok() ? got.value : 0;
    dos_position_ += n;
    return n;
}

bool ArchiveFile::open(const char* path) {
    const dos::Result<dos::Handle> opened = dos::open_file(path, archive_open_mode());
    if (!opened.ok()) return false;
    handle_ = opened.value;
    open_ = true;
    position_ = 0;
    dos_position_ = 0;
    // Emptying the buffer keeps bytes of an archive opened earlier from being served for this one.
    buffer_start_ = 0;
    buffer_count_ = 0;
    return true;
}

void ArchiveFile::close() {
    if (open_) dos::close_file(handle_);
    open_ = false;
}

uint32_t ArchiveFile::read(void* buffer, uint32_t count) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        if (position_ >= buffer_start_ && position_ - buffer_start_ < buffer_count_) {
            const uint32_t offset = position_ - buffer_start_;
            uint32_t n = buffer_count_ - offset;
            if (n > count - done) n = count - done;
            std::memcpy(out + done, buffer_ + offset, n);
            position_ += n;
            done += n;
            continue;
        }
        const uint32_t wanted = count - done;
        // With bytes 0 to 4095 just buffered, a read of 5000 at 4000 copies 96, then takes the
        // other 4904 directly, without a seek because the DOS pointer already stands at 4096.
        if (wanted >= BUFFER_SIZE) {
            const uint32_t n = read_direct(out + done, wanted);
            position_ += n;
            done += n;
            break;
        }
        buffer_start_ = position_;
        buffer_count_ = read_direct(buffer_, BUFFER_SIZE);
        // The empty buffer makes a later read ask DOS again.
        if (buffer_count_ == 0) break;
    }
    return done;
}

// On success the position is just past the fourth byte, however far the buffer was filled.
bool ArchiveFile::scan_signature(const uint8_t signature[4]) {
    uint32_t matched = 0;
    uint8_t byte;
    while (read(&byte, 1) == 1) {
        if (byte == signature[matched]) {
            if (++matched == 4) return true;
        } else {
            matched = 0;
        }
    }
    return false;
}

}  // namespace unkavro
