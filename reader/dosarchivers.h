// dosarchivers: reading MRV, ZIP and ARC archives from a program.
//
// Open an archive from a file or from bytes (the format is recognised from the
// bytes), list its entries and read an entry's bytes with its checksum checked.
// Every failure is an Error value: the library never prints, never exits, never
// writes a file and holds no global state. An Archive is immutable once opened, so
// any number of them can be open and read from any threads at once; copies share
// the same opened archive.
//
// Beyond the first agreed shape: Archive is default-constructible (not ok(),
// Error::not_an_archive) and cheap to copy; a sink that returns false ends the
// read with Error::io_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dosarchivers {

enum class Format : uint8_t { mrv, zip, arc };

enum class Error : uint8_t {
    none,
    not_an_archive,      // the bytes are none of the three formats
    damaged_archive,     // the container is broken (truncated, overlapping, sizes beyond the data)
    bad_data,            // an entry's data does not decode or fails its checksum
    wrong_password,      // the password given does not fit the entry
    needs_password,      // the entry is encrypted and no password was given
    unsupported_method,  // the entry uses a method this library does not read
    io_error,            // the file could not be read, or the sink stopped the read
};

// A short English text for each value ("bad data", ...).
const char* error_text(Error error);

struct Entry {
    std::string name;            // as stored (code page 437 bytes)
    std::string name_utf8;       // the same, as UTF-8
    std::string directory;       // MRV: archive directory ("" for the root, parts joined with '\\'); "" for ZIP and ARC
    std::string directory_utf8;
    uint64_t size = 0;           // uncompressed length as stated
    uint64_t packed_size = 0;    // stored length of the data
    std::string method;          // the listing's word: "Stored", "Shrunk", "Reduced1".."Reduced4", "Imploded",
                                 // "Packed", "Squeezed", "Crunched", "Squashed", or MRV's type word
    uint16_t method_code = 0;    // the raw method or type number of the format
    uint16_t dos_date = 0;       // packed DOS date as stored
    uint16_t dos_time = 0;       // packed DOS time as stored
    uint8_t attributes = 0;      // DOS attribute bits (0 where the format has none)
    uint32_t crc = 0;            // CRC-32 (ZIP, MRV) or CRC-16 (ARC) as stored
    bool encrypted = false;      // ZIP traditional encryption; ARC: garbled (known only from a password: then true)
    std::string comment;         // file comment ("" if none), stored bytes
};

class Archive {
public:
    Archive();  // not ok(): Error::not_an_archive

    // Reads the whole file into memory and opens it. The password is used for
    // encrypted ZIP members and garbled ARC entries.
    static Archive open_file(const std::string& path, std::string password = "", Error* error = nullptr);
    static Archive open_memory(std::vector<uint8_t> bytes, std::string password = "", Error* error = nullptr);

    bool ok() const;
    Error error() const;
    Format format() const;
    const std::vector<Entry>& entries() const;
    const std::string& comment() const;  // archive comment ("" if none), stored bytes

    // The entry's bytes with its checksum checked; Error::none on success. On an
    // error out holds what was decoded up to it.
    Error read(size_t index, std::vector<uint8_t>& out) const;
    // The same through a callback, block by block; a sink returning false stops the
    // read with Error::io_error. The checksum is known only at the end: a sink sees
    // the bytes before the result says whether they were right.
    Error read(size_t index, const std::function<bool(const uint8_t*, size_t)>& sink) const;

    struct State;

private:
    explicit Archive(std::shared_ptr<const State> state);
    std::shared_ptr<const State> state_;
};

}  // namespace dosarchivers
