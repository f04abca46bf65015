// Machine-readable listings: a small JSON writer and the listing document that
// "--json" puts on standard output in place of a program's listing.
//
// Strings handed in are code page 437 bytes (names, comments, paths as the
// listing shows them); they leave as UTF-8, with '"', '\' and every control byte
// (below 0x20, and 0x7F) escaped, so that a name can neither break the document
// nor drive a terminal that shows it. Numbers are plain integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

class JsonWriter {
public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The name of the next member of the open object.
    void key(std::string_view name);
    void string(std::string_view cp437);
    void number(uint64_t value);
    void boolean(bool value);
    void null();
    const std::string& text() const { return out_; }

private:
    void before_value();
    std::string out_;
    // One flag per open object or array: a member has been written.
    std::vector<bool> filled_;
    bool after_key_ = false;
};

// "YYYY-MM-DDTHH:MM:SS" of a packed DOS date and time, the local time they are.
std::string iso_date_time(uint16_t dos_date, uint16_t dos_time);

// One entry of a listing, in code page 437 as the archive holds it.
struct JsonEntry {
    std::string name;
    std::optional<std::string> directory;  // MRV's archive directory
    uint64_t size = 0;
    uint64_t packed_size = 0;
    std::string method;  // the listing's word
    uint16_t method_code = 0;
    uint16_t dos_date = 0;
    uint16_t dos_time = 0;
    uint16_t attributes = 0;  // DOS attribute bits as stored (0 where none)
    uint32_t crc = 0;
    bool encrypted = false;
    std::optional<std::string> comment;  // formats with file comments
};

struct JsonArchive {
    std::string path;    // as the listing names it
    const char* format;  // "mrv", "zip" or "arc"
    std::optional<std::string> comment;
    std::vector<JsonEntry> entries;
};

// The document of one run: the archives listed so far. It is written once, by
// the end of the run (end_run), with the run's exit code, so that a run that
// ends early (an archive not found, a damaged one) still leaves a document that
// says so, holding what was listed before.
struct JsonListing {
    const char* program = "";
    std::vector<JsonArchive> archives;

    JsonArchive& add_archive(std::string path, const char* format);
    std::string render(uint8_t exit_code) const;
};

}  // namespace common
