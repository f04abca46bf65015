// The open archive: one DOS handle read through a small buffer, with the position
// kept here so that seeks cost nothing until the next read.
#pragma once

#include <cstdint>

#include "dos/files.h"

namespace unkavro {

bool open_archive_file(const char* path);
void close_archive_file();
// Reads up to count bytes at the current position; returns the count read.
uint32_t read_archive(void* buffer, uint32_t count);
void seek_archive(uint32_t position);
void seek_archive_relative(uint32_t forward);
uint32_t archive_position();
// Reads byte by byte until the four bytes have come in a row. A byte that breaks a
// partial match starts the count again from 0 and is not tested as a first byte.
// False at the end of the file.
bool scan_signature(const uint8_t signature[4]);

}  // namespace unkavro
