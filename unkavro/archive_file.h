// The open archive: one DOS handle read through a small buffer, with the position
// kept here so that seeks cost nothing until the next read.
#pragma once

#include <cstdint>

#include "dos/files.h"

namespace unkavro {

class ArchiveFile {
public:
    ArchiveFile() = default;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    bool open(const char* path);
    void close();
    // Reads up to count bytes at the current position; returns the count read.
    uint32_t read(void* buffer, uint32_t count);
    void seek(uint32_t to) { position_ = to; }
    uint32_t position() const { return position_; }
    // Reads byte by byte until the four bytes have come in a row. A byte that breaks a
    // partial match starts the count again from 0 and is not tested as a first byte.
    // False at the end of the file.
    bool scan_signature(const uint8_t signature[4]);

private:
    static constexpr uint32_t BUFFER_SIZE = 4096;

    uint32_t read_direct(void* buffer, uint32_t count);

    dos::Handle handle_ = 0;
    bool open_ = false;
    uint32_t position_ = 0;      // where the next read starts
    uint32_t dos_position_ = 0;  // where the DOS file pointer stands
    uint32_t buffer_start_ = 0;
    uint32_t buffer_count_ = 0;
    uint8_t buffer_[BUFFER_SIZE];
};

}  // namespace unkavro
