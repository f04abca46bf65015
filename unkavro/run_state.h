// Everything one run of the program changes as it goes: made by run_program (or a
// test, or a fuzz pass), passed down, gone when the run ends. The settings stay in
// the const RunSettings record beside it.
#pragma once

#include "common/json.h"
#include "unkavro/archive_file.h"
#include "unkavro/channel.h"
#include "unkavro/member_data.h"
#include "unkavro/zip_directory.h"

namespace unkavro {

struct RunState {
    RunStatus status;
    ArchiveFile archive;
    ZipDirectory directory;
    MemberOutput output;  // the member being written or tested
    WorkBlock work;
    Pager pager;
    // The document of a "--json" listing (run_program's), nullptr for a plain run.
    common::JsonListing* json = nullptr;

    RunState() = default;
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;
};

}  // namespace unkavro
