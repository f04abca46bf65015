// Files compressed ahead of their turn on worker threads.
//
// When a run has more than one thread, the add loop hands the next files of
// the list to workers: the program's thread reads each file into memory, a
// worker compresses it with its own coders' work areas into a record of
// everything compress_file would have done to the archive, the compression
// temporary file and the console. At the file's turn the program's thread
// reads the file once more; when it still holds the same bytes, that record is
// played through the program's Host in its order, so the archive, the console
// and every error path (a full disk, a Ctrl-Break) come out as in the serial
// run. Workers never call the DOS layer.
//
// The one value that carries between files, the coders' switch ratio, is
// guessed when a file is handed out; compress_file records the interval of
// incoming values that give the same result (a non-text file sets the value
// before it reads it). When the real value falls outside, the file is
// compressed again at its turn from its bytes in memory.
//
// Memory: at most twice the thread count of files ahead, together at most
// AHEAD_BYTES of file data; a file over AHEAD_FILE_BYTES is compressed at its
// turn as in the serial run. A record holds at most about twice its file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dos/files.h"

namespace brenk {

struct RunState;
class Host;
class CoderWorkAreas;
struct EntryResult;
struct FileOptions;

inline constexpr std::uint32_t AHEAD_FILE_BYTES = 32u << 20;
inline constexpr std::uint64_t AHEAD_BYTES = 128u << 20;

struct AddAhead;
struct AddAheadEnd {
    void operator()(AddAhead* ahead) const;
};
using AddAheadPtr = std::unique_ptr<AddAhead, AddAheadEnd>;

// Hands out the files from the current list entry on (left entries remain,
// the current one included), as far as the bounds allow. Does nothing in a run
// of one thread.
void look_ahead(RunState& run, std::uint32_t left);

enum class AheadOutcome : std::uint8_t {
    none,      // not compressed ahead: compress the file now
    replayed,  // the entry is written and result filled
    changed,   // the file changed since it was read ahead: compress it now,
               // and it counts as a file that changed while it was read
};
// At the file's turn, its file open at the start and the input buffer begun:
// plays its record through host. Otherwise the file and the input buffer are
// left at the start again. main_areas holds the run's real switch ratio.
AheadOutcome add_from_ahead(RunState& run, const std::string& path, dos::Handle file, Host& host,
                            CoderWorkAreas& main_areas, EntryResult& result);

}  // namespace brenk
