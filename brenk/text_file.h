// The loader of small text files: the configuration file and list files.
//
// A file is read whole (at most 32768 bytes; a longer one is cut there with a
// warning) into memory from the layer, then
// given out line by line: a line ends at CR or Ctrl-Z, LF and spaces are
// dropped, a longer line comes in pieces of 64 characters, and a last line
// without its end is dropped.
#pragma once

#include <cstdint>
#include <string>

namespace brenk {

struct RunState;

class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // False when the file cannot be opened; not enough memory is fatal
    // "Insufficent memory for list file: " with the path.
    bool load(RunState& run, const std::string& path);
    // The next line; false at the end, when the memory is given back.
    bool next_line(std::string& line);

private:
    void release();
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
};

}  // namespace brenk
