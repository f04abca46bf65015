// Extracting or testing the selected members of the open archive.
#pragma once

#include <cstdint>

#include "unkavro/member_data.h"
#include "unkavro/methods/member_io.h"
#include "unkavro/options.h"
#include "unkavro/zip_directory.h"

namespace unkavro {

// Extracts or tests every selected member; returns the CRC error count, or -1
// when there is no work block.
struct RunState;
int32_t extract_selected(const RunSettings& settings, RunState& run);
// The line a method writes before it starts.
void announce_member(const RunSettings& settings, RunState& run, MemberAction action);

// Output targets (output_target.cpp).
bool open_output(const RunSettings& settings, RunState& run, const ZipEntry& entry);
void close_output(const RunSettings& settings, RunState& run, const ZipEntry& entry);
// Makes the directories of a member name inside the destination.
void make_directories(const RunNames& names, const char* name, uint32_t length);
// Closes and deletes a file being written (disk full, Ctrl-Break).
void discard_partial_output(MemberOutput& output);

}  // namespace unkavro
