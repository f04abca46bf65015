// The loop over the archives an archive name matches.
//
// An archive name may hold wildcards in its last component; the programs then run
// once for every matching file. Each match is given as the directory part of the
// name as it was typed followed by the 8.3 name the search found. Which characters
// end the directory part is a program's own rule, so it is a parameter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/search.h"

namespace common {

// The length of the directory part of a path: everything up to and including its
// last character that is in `separators` (e.g. ":\\" or ":/").
size_t directory_part_length(const char* path, const char* separators);

class ArchiveNameLoop {
public:
    // attributes: what the search may find beyond normal files (dos::ATTR_*).
    ArchiveNameLoop(const char* pattern, uint8_t attributes, const char* separators);
    ~ArchiveNameLoop();
    ArchiveNameLoop(const ArchiveNameLoop&) = delete;
    ArchiveNameLoop& operator=(const ArchiveNameLoop&) = delete;

    // Moves to the first match, then to each next one; false when there is none
    // (more). found_any() then tells an empty search from the end of the matches.
    bool next();
    bool found_any() const { return found_any_; }

    // The current match: directory part and found name, and the search result.
    const char* path() const { return path_.c_str(); }
    size_t path_length() const { return path_.size(); }
    size_t directory_length() const { return directory_length_; }
    const dos::FindData& found() const { return found_; }

private:
    std::string pattern_;
    uint8_t attributes_;
    size_t directory_length_;
    dos::FindData found_;
    std::string path_;
    bool started_ = false;
    bool searching_ = false;
    bool found_any_ = false;
};

}  // namespace common
