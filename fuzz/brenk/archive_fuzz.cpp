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

#include "brenk/archive.h"
#include "brenk/buffers.h"
#include "brenk/comment_area.h"
#include "brenk/console_out.h"
#include "brenk/delete.h"
#include "brenk/listing.h"
#include "brenk/run_options.h"
#include "brenk/temp_files.h"
#include "common/console.h"
#include "common/run_end.h"
#include "dos/files.h"

namespace {

struct RunEnded {
    uint8_t exit_code;
};

void discard_output(const char*, size_t) {}
[[noreturn]] void throw_end(uint8_t code) { throw RunEnded{code}; }

dos::Handle g_null = 0;

bool set_up() {
    static char dir[] = "/tmp/brenk_fuzz_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    common::console_set_sink(&discard_output);
    common::set_exit_hook(&throw_end);
    const dos::Result<dos::Handle> nul = dos::open_file("NUL", dos::ACCESS_WRITE);
    if (!nul.ok()) std::abort();
    g_null = nul.value;
    brenk::g_options.share_mode = dos::SHARE_DENY_WRITE;
    brenk::make_temp_names();
    brenk::allocate_buffers();
    return true;
}

enum class Job { list, list_comments, remove, merge, archive_comment };

void prepare(Job job, const char* spec) {
    using brenk::Command;
    brenk::RunOptions& o = brenk::g_options;
    const uint8_t share = o.share_mode;
    o = brenk::RunOptions{};
    o.share_mode = share;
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
    brenk::g_files_added = 0;
}

// Returns whether the command ran to its end.
bool run(Job job, const char* spec, uint32_t stamp) {
    prepare(job, spec);
    bool ended_well = true;
    try {
        const bool writes = job != Job::list && job != Job::list_comments;
        if (writes) brenk::create_work_file();
        brenk::open_archive();
        if (!writes) {
            brenk::list_entries();
        } else {
            brenk::open_comment_collection();
            if (job == Job::remove) brenk::delete_selected();
            if (job == Job::merge) {
                brenk::set_header_name(brenk::new_header, "M.TXT");
                brenk::new_header.stamp = stamp;
                brenk::new_header.method_number = 2;
                brenk::new_header.size = brenk::new_header.length = 1;
                if (brenk::arc_merge_to("M.TXT") != brenk::MERGE_KEPT) {
                    brenk::arc_write_header();
                    brenk::out_write("m", 1);
                    brenk::collect_comment();
                    ++brenk::g_files_added;
                }
            }
            if (job == Job::archive_comment) {
                std::memset(brenk::archive_comment, 'c', brenk::COMMENT_SIZE);
                brenk::archive_comment_present = true;
            }
            brenk::finish_archive();
        }
    } catch (const RunEnded&) {
        ended_well = false;
    }
    // A fatal error leaves bytes in the output buffer: drop them, and whatever
    // files the clean-up did not get to.
    brenk::g_work_file.handle = g_null;
    brenk::out_flush();
    brenk::g_work_file.handle = 0;
    brenk::g_final_phase = false;
    brenk::cleanup_files();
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
