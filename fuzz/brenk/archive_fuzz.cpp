// Whole archives through the commands that read and rewrite them: the listing
// (with and without comments), delete, a merge that replaces or inserts one
// entry, and the archive comment rewrite. Every archive a rewrite produces must
// list again without a fault. Fatal errors come back here as an exception
// instead of ending the process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "brenk/console_out.h"
#include "brenk/delete.h"
#include "brenk/listing.h"
#include "brenk/run_state.h"
#include "common/console.h"
#include "common/run_end.h"

namespace {

struct RunEnded {
    uint8_t exit_code;
};

void discard_output(const char*, size_t) {}
[[noreturn]] void throw_end(uint8_t code) { throw RunEnded{code}; }

bool set_up() {
    static char dir[] = "/tmp/brenk_fuzz_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    common::console_set_sink(&discard_output);
    common::set_exit_hook(&throw_end);
    return true;
}

enum class Job { list, list_comments, remove, merge, archive_comment };

brenk::RunOptions options_for(Job job, const char* spec) {
    using brenk::Command;
    brenk::RunOptions o;
    o.share_mode = dos::SHARE_DENY_WRITE;
    o.archive_name = "FUZZ.ARC";
    o.archive_base_name = "FUZZ.ARC";
    o.work_file_name = "FUZZ.$$$";
    o.file_specs = {spec};
    switch (job) {
        case Job::list: o.command = Command::list; break;
        case Job::list_comments: o.command = Command::list; o.comment_files = true; break;
        case Job::remove: o.command = Command::delete_entries; break;
        case Job::merge: o.command = Command::update; o.update_only = true; break;
        // The archive time is asked for, so the run rewrites even without a change.
        case Job::archive_comment: o.command = Command::archive_comment; o.archive_time_latest = true; break;
    }
    return o;
}

// Returns whether the command ran to its end. Each run has a record of its
// own, so nothing of one run reaches the next.
bool run(Job job, const char* spec, uint32_t stamp) {
    const brenk::RunOptions options = options_for(job, spec);
    brenk::RunState run(options);
    bool ended_well = true;
    try {
        brenk::make_temp_names(run.temp);
        brenk::allocate_buffers(run);
        const bool writes = job != Job::list && job != Job::list_comments;
        if (writes) brenk::create_work_file(run);
        brenk::open_archive(run);
        if (!writes) {
            brenk::list_entries(run);
        } else {
            brenk::open_comment_collection(run);
            if (job == Job::remove) brenk::delete_selected(run);
            if (job == Job::merge) {
                brenk::EntryHeader& entry = run.walk.new_header;
                brenk::set_header_name(entry, "M.TXT");
                entry.stamp = stamp;
                entry.method_number = 2;
                entry.size = entry.length = 1;
                if (brenk::arc_merge_to(run, "M.TXT") != brenk::MERGE_KEPT) {
                    brenk::arc_write_header(run);
                    brenk::out_write(run, "m", 1);
                    brenk::collect_comment(run);
                    ++run.files_added;
                }
            }
            if (job == Job::archive_comment) {
                std::memset(run.comments.archive, 'c', brenk::COMMENT_SIZE);
                run.comments.archive_present = true;
            }
            brenk::finish_archive(run);
        }
    } catch (const RunEnded&) {
        ended_well = false;
    }
    // A work file kept by a failed replacement goes too: the next input starts
    // with the directory as it was.
    run.temp.final_phase = false;
    brenk::cleanup_files(run.temp);
    return ended_well;
}

std::string read_archive() {
    std::ifstream in("FUZZ.ARC", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    (void)ready;
    uint32_t stamp = 0;
    for (size_t i = 0; i < size && i < 4; ++i) stamp = stamp << 8 | data[i];
    const Job rewrites[] = {Job::remove, Job::merge, Job::archive_comment};
    for (const Job job : rewrites) {
        FILE* file = std::fopen("FUZZ.ARC", "wb");
        if (!file) std::abort();
        if (size > 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
        run(Job::list, "*.*", 0);
        run(Job::list_comments, "*", 0);
        const bool done = run(job, size % 2 ? "*.*" : "?.*", stamp);
        const std::string now = read_archive();
        const bool rewritten = now.size() != size || (size > 0 && std::memcmp(now.data(), data, size) != 0);
        // A failed run leaves the archive as it was; what a run wrote, it must read back.
        if (rewritten && !done) std::abort();
        if (rewritten && !run(Job::list_comments, "*.*", 0)) std::abort();
    }
    std::remove("FUZZ.ARC");
    return 0;
}
