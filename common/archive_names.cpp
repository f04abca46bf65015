/*
 * Turns one name pattern into a series of full paths. The constructor measures the directory part
 * once, next() starts or continues the search and puts that prefix before the found name, and the
 * destructor ends a search left midway.
 */
#include "common/archive_names.h"

#include <cstring>

namespace common {

size_t directory_part_length(const char* path, const char* separators) {
    size_t length = 0;
    for (size_t i = 0; path[i] != '\0'; ++i)
        if (std::strchr(separators, path[i]) != nullptr) length = i + 1;
    return length;
}

ArchiveNameLoop::ArchiveNameLoop(const char* pattern, uint8_t attributes, const char* separators)
    : pattern_(pattern), attributes_(attributes), directory_length_(directory_part_length(pattern, separators)) {}

ArchiveNameLoop::~ArchiveNameLoop() {
    if (searching_) dos::find_close(found_);
}

bool ArchiveNameLoop::next() {
    dos::Error error;
    if (!started_) {
        started_ = true;
        error = dos::find_first(pattern_.c_str(), attributes_, found_);
    } else if (searching_) {
        error = dos::find_next(found_);
    } else {
        return false;
    }
    // A search that reports no (more) files has ended inside the layer.
    searching_ = error == dos::ERROR_NONE;
    if (!searching_) return false;
    found_any_ = true;
    // With pattern "C:\ARC\*.ARC" and ":\" as separators the length is 7, so a found A.ARC gives
    // "C:\ARC\A.ARC".
    path_.assign(pattern_, 0, directory_length_);
    path_ += found_.name;
    return true;
}

}  // namespace common
