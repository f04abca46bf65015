// Extracting or testing the selected members of the open archive.
#pragma once

#include <cstdint>

#include "unkavro/methods/member_io.h"
#include "unkavro/zip_directory.h"

namespace unkavro {

// Extracts or tests every selected member; returns the CRC error count, or -1
// when there is no work block.
int32_t extract_selected();
void extract_member(const ZipEntry& entry);
// The line a method writes before it starts.
void announce_member(MemberAction action);

// Output targets (output_target.cpp).
bool open_output(const ZipEntry& entry);
void close_output(const ZipEntry& entry);
void make_directories(const char* name, uint32_t length);
// Closes and deletes a file being written (disk full, Ctrl-Break).
void discard_partial_output();

}  // namespace unkavro
