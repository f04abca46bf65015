// The state of one run of a command, in one record.
//
// Every module keeps what a run changes (memory blocks, the archive being read,
// the spill blocks and the temporary archive, the tree of files to add, the file
// being extracted, the outcome) in its part of RunState. A run makes the record
// when it starts, so it never sees anything of an earlier run in the same process
// (a test, a fuzz target), and the record's end closes the archive, removes what
// was not finished and releases the blocks. One run at a time: the modules reach
// the record of the run in progress through run_state().
#pragma once

#include <optional>

#include "common/json.h"
#include "morva/add.h"
#include "morva/container.h"
#include "morva/delete.h"
#include "morva/engine_setup.h"
#include "morva/extract.h"
#include "morva/memory_blocks.h"
#include "morva/spill.h"
#include "morva/tree.h"

namespace morva {

struct RunState {
    RunState();
    ~RunState();
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // Declared first, so released last: the other parts point into the blocks.
    BlockList blocks;
    EngineAreas engine;
    ArchiveReader reader;
    SpillState spill;
    TreeState tree;
    AddState add;
    DeleteState deletion;
    ExtractState extract;
    bool entries_failed = false;  // a test or extraction ran on past a failed entry
    bool ending = false;          // the fatal path is cleaning up: breaks are ignored
    bool unanswered = false;      // the end of input answered a question: status 7
    // The document of a "--json" listing, in place of the listing's text.
    std::optional<common::JsonListing> json;

private:
    RunState* previous_;
};

namespace detail {
extern RunState* current_run;
}  // namespace detail

// The record of the run in progress; only called while a run is in progress.
inline RunState& run_state() { return *detail::current_run; }
// The same, or nullptr outside a run.
inline RunState* current_run() { return detail::current_run; }

}  // namespace morva
