// The create and add commands.
#pragma once

#include <cstdint>

#include "dos/files.h"
#include "morva/compress_ahead.h"
#include "morva/settings.h"

namespace morva {

// The file being added and its read-ahead block.
struct AddState {
    uint8_t* read_ahead = nullptr;
    uint32_t read_ahead_fill = 0;
    uint32_t read_ahead_pos = 0;
    dos::Handle source = 0;
    uint32_t crc = 0;
    // Files compressed ahead by worker threads (none on the serial path).
    CompressAheadPtr ahead;
};

void create_archive(const RunSettings& settings, const char* archive_path);
void add_to_archive(const RunSettings& settings, const char* archive_path);

// Prints the two sizes ("%6lu", or kilobytes with "%5luk" above 999,999) joined by
// " =>"; returns the number of characters printed.
unsigned format_sizes(uint32_t a, uint32_t b);

}  // namespace morva
