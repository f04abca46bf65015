// The sorted list of the files an add-type command takes, built from the file
// specifications and list files before anything is written, then read in name
// order by the add loop and once more by the final walk of move and
// incremental add.
//
// The list is kept in windows of 64 entries; a list of more than 64 entries
// lives in the list temporary file, and every window goes back to its place
// there when the add loop leaves it, so the marks of files that were not added
// reach the final walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brenk {

struct FileListEntry {
    char name[13];  // DOS name, zero-terminated; a first byte of 0 marks it done
    uint8_t flags;  // bits 0-5: path slot; LIST_LARGE, LIST_HUGE
};
static_assert(sizeof(FileListEntry) == 14);

enum : uint8_t {
    LIST_PATH_MASK = 0x3F,
    LIST_LARGE = 0x40,  // at least 12800 bytes when found
    LIST_HUGE = 0x80,   // at least 60416 bytes when found
};

inline constexpr uint32_t MAX_LIST_ENTRIES = 3977;
inline constexpr uint32_t MAX_PATH_SLOTS = 24;
inline constexpr uint32_t LIST_WINDOW = 64;

struct RunState;

// The list of one run.
struct FileList {
    std::vector<std::string> slots;  // the path table: one prefix per slot in use
    bool slot_from_argument = false;  // the last slot was taken for a name argument
    uint32_t count = 0;
    // The list while it is built; afterwards only the window in memory counts.
    std::vector<FileListEntry> collected;
    FileListEntry window[LIST_WINDOW] = {};
    uint32_t window_index = 0;  // which window of the list is in memory
    uint32_t window_pos = 0;    // next entry of the window
    char previous[13] = {};
    // The archive and its work file as host files, so that neither is taken
    // under another name (an 8.3 alias of a long name).
    char archive_host[1024] = {};
    char work_host[1024] = {};
    char fixed_work_host[1024] = {};
};

// Builds and sorts the list; fatal when it ends up empty.
void expand_file_specs(RunState& run, const std::vector<std::string>& specs);
// The next entry in name order, or nullptr for one that repeats the name
// before it (that one is marked done).
FileListEntry* next_list_entry(RunState& run);
// The entry's file was not added (could not be opened, or freshen skipped it).
void mark_done(FileListEntry& entry);
// The path slot's directory followed by the name.
std::string entry_path(const FileList& list, const FileListEntry& entry);
// Move: deletes the files that went into the archive; incremental add: clears
// their archive attribute.
void finish_moved_files(RunState& run);

}  // namespace brenk
