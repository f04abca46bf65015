// The state of one run, in one record.
//
// program.cpp fills the run's settings (RunOptions) and makes this record,
// which sees them read-only; every module keeps what a run changes in its part
// here and is handed the record by its caller. A run therefore starts clean by
// construction, and a test or fuzz target can make one run after another in a
// process. The program never unwinds: a fatal condition ends the process
// inside fatal, which removes what the run had not finished. The one exception
// is a "--json" listing of several archives, where fatal ends the listing of
// one archive and unwinds to the loop over them (ConsoleState).
#pragma once

#include "common/json.h"

#include <cstdint>
#include <memory>

#include "brenk/add_ahead.h"
#include "brenk/archive.h"
#include "brenk/archive_file.h"
#include "brenk/buffers.h"
#include "brenk/coders/coders.h"
#include "brenk/comment_area.h"
#include "brenk/console_out.h"
#include "brenk/file_list.h"
#include "brenk/run_options.h"
#include "brenk/temp_files.h"

namespace brenk {

struct RunState {
    explicit RunState(const RunOptions& run_options) : options(run_options) {}
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    const RunOptions& options;

    ConsoleState console;
    TempFiles temp;
    // Declared after the files, so released before them: nothing refers back.
    Buffers buffers;
    OldArchiveFile old_archive;
    ArchiveWalk walk;
    CommentArea comments;
    FileList files;
    // Made on the first file that is compressed, sized from the buffers.
    std::unique_ptr<CoderWorkAreas> coder_areas;
    // The files compressed ahead on worker threads (none in a run of one
    // thread). Its workers stop before the parts above go.
    AddAheadPtr ahead;

    // Files added or replaced in this run: the archive is rewritten only when
    // something changed.
    uint32_t files_added = 0;
    // Listing lines written since the last "More:" prompt; 1 at the start.
    uint8_t list_line_count = 1;
    // The document of a "--json" listing (run_program's), nullptr for a plain run.
    common::JsonListing* json = nullptr;
};

}  // namespace brenk
