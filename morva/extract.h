// The test and extract commands (to files, or to the screen).
#pragma once

#include <cstdint>

#include "common/output_file.h"
#include "morva/engine/engine.h"
#include "morva/expand_ahead.h"
#include "morva/settings.h"

namespace morva {

// A run's test or extraction: the entry being expanded and the file it goes to.
struct ExtractState {
    uint32_t crc = 0;
    uint32_t remaining = 0;
    int empty_refills = 0;
    // The archive ended inside the entry's data: what was written is cut.
    bool data_cut = false;
    // The mode of the command, for the engine's output callback.
    uint16_t mode = MODE_FILES;
    // The file being extracted: written under a temporary name beside its target,
    // so a run that ends early leaves neither a partial file nor a lost old one.
    common::OutputFile output;
    // The host file of the archive being read: an entry is never extracted over it.
    char archive_host_path[4096] = {};
    InputWindow input = {nullptr, nullptr, nullptr};
    // Entries expanded ahead by worker threads (none on the serial path).
    ExpandAheadPtr ahead;
};

// extract_mode of the settings: MODE_TEST, MODE_FILES or MODE_SCREEN.
void extract_archive(const RunSettings& settings, const char* archive_path);

}  // namespace morva
