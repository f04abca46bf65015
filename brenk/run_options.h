// The settings of one run and the path helpers every part uses.
//
// RunOptions is filled first from the configuration file and then from the
// command line, and is read-only once the command runs (the run record holds
// it as a const reference). Paths inside the
// program always use "/" as the directory separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/files.h"

namespace brenk {

// The archive name, the work directory and the password each live in a buffer
// of this size on DOS: 63 characters and the terminator. Longer ones are
// refused rather than cut.
inline constexpr size_t NAME_BUFFER_SIZE = 64;

enum class Command : uint8_t {
    none,
    add,              // A
    comment,          // C: edit the comments of selected entries
    delete_entries,   // D
    freshen,          // F
    incremental,      // I
    list,             // V
    move,             // M, MA, MF, MU
    update,           // U
    archive_comment,  // X: edit the archive comment only
};

struct RunOptions {
    Command command = Command::none;
    char command_letter = 0;  // the letter as typed, upper case: 'A', 'C', ... 'X'

    bool update_only = false;     // an entry is replaced only by a strictly newer file
    bool freshen_only = false;    // files not in the archive are skipped
    bool move_files = false;      // added files are deleted afterwards
    bool archive_bit_mode = false;  // only files with the archive attribute; cleared afterwards
    bool comment_files = false;   // ask a comment per file; the listing shows comments
    bool edit_archive_comment = false;
    bool page_listing = false;    // the listing stops with "More:" every screen

    // Upper case, repeated to fill the buffer (the garbling cycles through it);
    // empty: no garbling. Never printed and never written to any file.
    std::string password;

    bool use_work_dir = false;
    std::string work_dir;         // from "B" or the ARCCOPY keyword, "/" separators

    bool archive_time_latest = false;
    bool squash_disabled = false;
    bool relaxed_file_check = false;
    bool lower_case_names = false;
    bool fixed_temp_names = false;

    uint8_t share_mode = 0;       // sharing mode of every open for reading
    dos::Handle output_handle = dos::STDOUT;

    std::string archive_name;       // upper case, "/" separators, extension added
    std::string archive_base_name;  // the part after the last "/" or ":"
    std::string work_file_name;     // archive_base_name with the extension ".$$$"

    std::vector<std::string> file_specs;  // "*.*" when none were given
};

// The command changes the archive (everything but the listing).
inline bool command_writes_archive(Command c) { return c != Command::list && c != Command::none; }
// The command takes its names from the disk (the add family).
inline bool command_adds_files(Command c) {
    return c == Command::add || c == Command::freshen || c == Command::incremental ||
           c == Command::move || c == Command::update;
}

// Each "\" becomes "/".
std::string to_slashes(std::string path);
// Appends "/" unless the text is empty or already ends in "/" or ":".
std::string add_slash(std::string directory);
// Upper case as DOS folds names (code page 437).
std::string upper_case(const std::string& text);

}  // namespace brenk
