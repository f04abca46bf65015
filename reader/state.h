// The inside of an opened archive, shared by the three format readers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reader/dosarchivers.h"

namespace dosarchivers {

using Sink = std::function<bool(const uint8_t*, size_t)>;

// Where an entry's data lies in the archive bytes and what its reader needs.
struct Location {
    uint64_t data_offset = 0;  // first byte of the stored data
    uint64_t data_length = 0;  // stored length, within the archive bytes
    uint32_t flags = 0;        // format-specific (ZIP: general purpose flags)
    uint32_t aux = 0;          // format-specific (ZIP: version needed)
    Error refused = Error::none;  // found at open: the entry's read gives this
};

struct Archive::State {
    Error error = Error::not_an_archive;
    Format format = Format::zip;
    std::vector<uint8_t> bytes;
    std::string password;
    std::vector<Entry> entries;
    std::vector<Location> places;  // one per entry
    std::string comment;
};

using State = Archive::State;

// Each fills the state from state.bytes; the error value they return is the
// archive's. Called only when the format's signature was recognised.
Error open_zip(State& state);
Error open_mrv(State& state);
Error open_arc(State& state);

// The entry's bytes through sink, checksum checked.
Error read_zip(const State& state, size_t index, const Sink& sink);
Error read_mrv(const State& state, size_t index, const Sink& sink);
Error read_arc(const State& state, size_t index, const Sink& sink);


}  // namespace dosarchivers
