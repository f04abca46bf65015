// Buffered reading of the archive. The buffer only saves DOS calls: every read
// returns what a direct DOS read at the kept position would.
#include "unkavro/archive_file.h"

#include <cstring>

#include "unkavro/options.h"

namespace unkavro {

namespace {

// Serves archive reads from one static state that open_archive_file must set up first. Seeks
// change only the logical position; read_archive copies what the buffer holds there and otherwise
// calls read_direct, which moves the DOS pointer if it stands elsewhere. Large requests bypass the
// buffer, and small ones refill it. Errors and end of file look alike to callers: fewer bytes than
// asked.
constexpr uint32_t BUFFER_SIZE = 4096;

// The buffer holds the file's bytes from buffer_start up to buffer_start + buffer_count, and seeks
// leave it valid. The two positions differ after a refill: reading one byte at 0 of a long file
// leaves position at 1 and dos_position at 4096.
struct ArchiveFile {
    dos::Handle handle = 0;
    bool open = false;
    uint32_t position = 0;      // where the next read starts
    uint32_t dos_position = 0;  // where the DOS file pointer stands
    uint32_t buffer_start = 0;
    uint32_t buffer_count = 0;
    uint8_t buffer[BUFFER_SIZE];
} archive;

// Reads at archive.position but leaves it for the caller to advance. A failed seek returns 0 with
// dos_position unchanged, so the next call seeks again.
uint32_t read_direct(void* buffer, uint32_t count) {
    if (archive.dos_position != archive.position) {
        const dos::Result<uint32_t> sought =
            dos::seek_file(archive.handle, static_cast<int32_t>(archive.position), dos::SEEK_FROM_START);
        if (!sought.ok()) return 0;
        archive.dos_position = archive.position;
    }
    const dos::Result<uint32_t> got = dos::read_file(archive.handle, buffer, count);
    const uint32_t n = got.ok() ? got.value : 0;
    archive.dos_position += n;
    return n;
}

}  // namespace

bool open_archive_file(const char* path) {
    const dos::Result<dos::Handle> opened = dos::open_file(path, archive_open_mode());
    if (!opened.ok()) return false;
    archive.handle = opened.value;
    archive.open = true;
    archive.position = 0;
    archive.dos_position = 0;
    archive.buffer_start = 0;
    // An empty range discards bytes of an earlier archive, which would otherwise be served for the
    // same positions.
    archive.buffer_count = 0;
    return true;
}

void close_archive_file() {
    if (archive.open) dos::close_file(archive.handle);
    archive.open = false;
}

uint32_t read_archive(void* buffer, uint32_t count) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        if (archive.position >= archive.buffer_start &&
            archive.position - archive.buffer_start < archive.buffer_count) {
            const uint32_t offset = archive.position - archive.buffer_start;
            uint32_t n = archive.buffer_count - offset;
            if (n > count - done) n = count - done;
            std::memcpy(out + done, archive.buffer + offset, n);
            archive.position += n;
            done += n;
            continue;
        }
        const uint32_t wanted = count - done;
        // The direct read goes straight to the caller and ends the loop even if short. For 5000
        // bytes with 100 buffered, 100 are copied and 4900 are read directly.
        if (wanted >= BUFFER_SIZE) {
            const uint32_t n = read_direct(out + done, wanted);
            archive.position += n;
            done += n;
            break;
        }
        // The refill starts at the current position, so the next pass finds its bytes in the
        // buffer. A short refill is used up before another one returns 0 and ends the loop.
        archive.buffer_start = archive.position;
        archive.buffer_count = read_direct(archive.buffer, BUFFER_SIZE);
        if (archive.buffer_count == 0) break;
    }
    return done;
}

void seek_archive(uint32_t position) { archive.position = position; }

void seek_archive_relative(uint32_t forward) { archive.position += forward; }

uint32_t archive_position() { return archive.position; }

// On success the position is just past the fourth byte, ready for the fields that follow the
// signature.
bool scan_signature(const uint8_t signature[4]) {
    uint32_t matched = 0;
    uint8_t byte;
    while (read_archive(&byte, 1) == 1) {
        if (byte == signature[matched]) {
            if (++matched == 4) return true;
        } else {
            matched = 0;
        }
    }
    return false;
}

}  // namespace unkavro
