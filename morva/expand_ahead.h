// Test and extraction ahead of the serial walk: while the run handles one entry,
// worker threads expand the entries after it and run their CRC-32.
//
// The run's own walk is unchanged: it asks its questions, prints, writes and
// reports in archive order. When it reaches an entry it takes what the workers made
// of it instead of reading and expanding the data itself; the pieces come in the
// sizes the expansion gave, so the output, the console and every stop of the run
// are those of the serial run. The look-ahead only reads: it walks the records
// from where it stopped, reads the data of the entries the run will expand, and
// stops for good at anything unexpected (damage, a read error, a cut archive),
// where the serial walk then finds what it finds. An entry it did not take is
// expanded by the run itself, and so is the entry the run is at when the walk had
// not come to it and finds nothing after it. The run writes an entry's pieces
// while its worker is still expanding the rest.
//
// Bound: at most AHEAD_BYTES of read entry data (and the data of the entry the run
// is at) and AHEAD_JOBS_PER_THREAD entries per thread; of expanded output not yet written, HEAD_OUTPUT for the entry the
// run is taking and OUTPUT_BUDGET for the others together (a worker waits when
// its entry's next piece would pass it).
#pragma once

#include <cstdint>
#include <memory>

#include "morva/container.h"
#include "morva/settings.h"

namespace morva {

inline constexpr uint64_t AHEAD_BYTES = 64ull << 20;
inline constexpr unsigned AHEAD_JOBS_PER_THREAD = 4;
inline constexpr uint64_t OUTPUT_BUDGET = 64ull << 20;
inline constexpr uint64_t HEAD_OUTPUT = 8ull << 20;

struct ExpandAhead;
struct ExpandAheadEnd {
    void operator()(ExpandAhead* ahead) const;
};
using ExpandAheadPtr = std::unique_ptr<ExpandAhead, ExpandAheadEnd>;

// Look-ahead from the record at first_record, or nullptr for the serial path
// (one thread).
ExpandAheadPtr start_expand_ahead(const RunSettings& settings, uint32_t first_record);

// The output of an entry leaves through deliver, piece by piece.
using DeliverOutput = void (*)(const uint8_t* bytes, uint16_t count);

// For the entry e whose data start at data_start: hands more entries to the
// workers, then, when this one was expanded ahead, passes its pieces to deliver,
// sets crc (the raw register) and returns true. Returns false when the run has to
// expand it itself; the archive position is left as it was either way.
bool take_expanded(ExpandAhead& ahead, const EntryRecord& e, uint32_t data_start, DeliverOutput deliver,
                   uint32_t& crc);

}  // namespace morva
