// Compression ahead of the serial add: while the run adds one file, worker threads
// compress the files after it in the same directory.
//
// The run's own order is unchanged: it prints, opens, writes and reports file by
// file. When it comes to a file that was compressed ahead it writes the worker's
// output into the archive and gives each progress report where the engine gave
// it, and at each place where the serial run would have read the source from disk
// it lets a pending Ctrl-Break in, as that read would. So the archive, every byte
// printed and every stop (a full disk, a Ctrl-Break) are those of the serial run.
// The look-ahead reads a file whole, through its own open; a file it cannot open
// or read, one that has changed size since it was found, and one too large for
// the bound is compressed by the run itself.
//
// A file of two parts or more (about PART_SIZE each, aligned to PART_ALIGN) is
// parsed in parts on several workers, each part's parse starting PART_WARM_UP
// bytes early; where two parts do not meet (see parse_part in the engine) the
// file is compressed as a whole. Its blocks are then written in ranges on several
// workers and joined.
//
// Bound: at most COMPRESS_AHEAD_BYTES of read sources plus their output and parse
// (counted as twice the sources' sizes, four times for a file in parts) and
// AHEAD_JOBS_PER_THREAD files per thread are held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "morva/engine/engine.h"
#include "morva/expand_ahead.h"
#include "morva/settings.h"

namespace morva {

struct EntryNode;

// The serial add reads a source in these steps: a request of at least this size
// goes to the file at once, a smaller one is served from a block of this size that
// is refilled from the file when it is used up.
inline constexpr uint32_t SOURCE_READ_AHEAD = 16384;  // a multiple of the engine's 512

inline constexpr uint64_t COMPRESS_AHEAD_BYTES = 128ull << 20;
inline constexpr uint32_t PART_SIZE = 1u << 20;     // a multiple of PART_ALIGN
inline constexpr uint32_t PART_WARM_UP = 65536;     // a multiple of PART_ALIGN, at least 48 KB
inline constexpr size_t BLOCKS_PER_RANGE = 16;       // blocks written by one worker at a time

struct CompressAhead;
struct CompressAheadEnd {
    void operator()(CompressAhead* ahead) const;
};
using CompressAheadPtr = std::unique_ptr<CompressAhead, CompressAheadEnd>;

// Look-ahead for an add with compression, or nullptr for the serial path.
CompressAheadPtr start_compress_ahead(const RunSettings& settings);

using ReportProgress = uint16_t (*)(uint32_t bytes_read, uint32_t bytes_written);

// For the file of node, opened by the run and not read yet: hands more files to the
// workers, then, when this one was compressed ahead, writes its stream into the
// spill blocks with the reports in their places, sets result and crc (the raw
// register over the source) and returns true. Returns false when the run has to
// compress it itself.
bool take_compressed(CompressAhead& ahead, const EntryNode& node, ReportProgress report, EngineResult& result,
                     uint32_t& crc);

}  // namespace morva
