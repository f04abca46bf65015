// The settings of one run: filled from the command line before dispatch, then
// passed down unchanged to the command.
#pragma once

#include <cstdint>
#include <vector>

namespace morva {

inline constexpr int MAX_OPTIONS = 21;
inline constexpr int ARCHIVE_NAME_SIZE = 93;   // 92 characters and the terminator
inline constexpr int DEST_PATH_SIZE = 80;      // 79 characters and the terminator
// A file specification must fit a DOS path; its directory part goes to the string pool.
inline constexpr int MAX_FILE_SPEC_LENGTH = 79;

enum : uint16_t { MODE_TEST = 0, MODE_FILES = 1, MODE_SCREEN = 2 };

struct RunSettings {
    RunSettings() = default;
    // One record per run: archive_name_part points into the record itself.
    RunSettings(const RunSettings&) = delete;
    RunSettings& operator=(const RunSettings&) = delete;

    const char* command_word = nullptr;
    char archive_name[ARCHIVE_NAME_SIZE] = {};
    // Any number: a shell expands a pattern into as many names as it matches.
    std::vector<const char*> file_list;
    uint32_t file_count = 0;
    const char* options[MAX_OPTIONS] = {};
    uint16_t option_count = 0;
    uint8_t method = 1;
    uint16_t compression_index = 300;
    uint16_t extract_mode = MODE_FILES;
    char dest_path[DEST_PATH_SIZE] = {};
    bool match_all = true;  // no file list selects everything (not for del and rd)
    // The name part of the archive name (after its last backslash or colon).
    const char* archive_name_part = archive_name;
};

}  // namespace morva
