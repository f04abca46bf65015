// Completing the new archive and putting it in place of the old one.
//
// The old archive is never deleted first: the finished work file is renamed
// over it in one step, or, when it was built in a work directory (another drive
// perhaps), copied into a new file beside the archive that is then renamed over
// it. Whatever happens, the archive's name holds the whole old archive until
// the whole new one takes its place. The replacement runs in the final phase,
// in which neither a fatal error nor a Ctrl-Break removes the complete work file.
#include <string>
#include <vector>

#include "brenk/archive.h"
#include "brenk/archive_file.h"
#include "brenk/buffers.h"
#include "brenk/comment_area.h"
#include "brenk/comments.h"
#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "brenk/temp_files.h"
#include "common/output_file.h"
#include "dos/files.h"

namespace brenk {

namespace {

constexpr size_t COPY_PIECE = 53248;

bool nothing_changed(const RunState& run) {
    const Command command = run.options.command;
    return run.files_added == 0 && command != Command::comment && command != Command::delete_entries &&
           !run.comments.archive_requested && !run.options.archive_time_latest;
}

// The archive's time becomes that of its newest entry (when it has any).
void stamp_latest(const RunState& run, dos::Handle handle) {
    const uint32_t stamp = run.walk.newest_stamp;
    if (!run.options.archive_time_latest || stamp == 0) return;
    dos::FileTime time;
    time.date = stamp_date(stamp);
    time.time = stamp_time(stamp);
    (void)dos::set_file_time(handle, time);
}

// A failure in the final phase keeps the complete work file: the message says
// where it is.
[[noreturn]] void fail_keeping_work_file(RunState& run, const char* message, const std::string& path) {
    fatal(run, message, drive_prefix(path) + path, text::WORK_FILE_KEPT + run.temp.work.path());
}

[[noreturn]] void cannot_replace(RunState& run, const std::string& archive) {
    fail_keeping_work_file(run, text::CANT_CREATE, archive);
}

// Renames the work file over the archive: over the old one when there was one,
// else only onto a free name (a run that created the archive meanwhile keeps
// it). The old archive is still held during the rename and let go only
// afterwards: a run that has waited for it then opens the new archive, never
// the old one (whose additions it would otherwise write over ours).
void replace_by_rename(RunState& run, const std::string& archive) {
    TempFile& work = run.temp.work;
    stamp_latest(run, work.handle());
    const dos::Error renamed = work.commit(run.walk.have_old_archive);
    old_archive_close(run.old_archive);
    if (renamed != dos::ERROR_NONE) cannot_replace(run, archive);
}

// Room for the copy on the file system that holds the archive's directory
// (which need not be the one of its drive's root). The old archive stays
// until the copy is complete, so its space does not count.
void check_disk_space(RunState& run, const std::string& archive, uint32_t needed) {
    const dos::Result<dos::DiskFree> free = dos::disk_free_at(archive.c_str());
    if (!free.ok() || free.value.available_bytes < needed) {
        set_final_phase(run.temp, false);
        fatal(run, text::NO_DISK_SPACE, drive_prefix(archive), archive);
    }
}

void replace_by_copy(RunState& run, const std::string& archive) {
    TempFile& work = run.temp.work;
    const dos::Result<uint32_t> size = dos::seek_file(work.handle(), 0, dos::SEEK_FROM_END);
    if (!size.ok()) fail_keeping_work_file(run, text::CANT_READ, work.path());
    check_disk_space(run, archive, size.value);
    common::OutputFile copy;
    common::OutputFileOptions options;
    options.refuse_read_only_target = false;
    if (copy.open(archive.c_str(), options) != dos::ERROR_NONE) cannot_replace(run, archive);
    (void)dos::seek_file(work.handle(), 0, dos::SEEK_FROM_START);
    std::vector<uint8_t> piece(COPY_PIECE);
    for (;;) {
        const dos::Result<uint32_t> got = dos::read_file(work.handle(), piece.data(), COPY_PIECE);
        if (!got.ok()) {
            copy.discard();
            fail_keeping_work_file(run, text::CANT_READ, work.path());
        }
        if (got.value == 0) break;
        if (copy.write(piece.data(), got.value) != dos::ERROR_NONE) {
            const std::string path = copy.temporary_path();
            copy.discard();
            fail_keeping_work_file(run, text::DISK_FULL, path);
        }
    }
    stamp_latest(run, copy.handle());
    // Without an old archive only onto a free name, as with the rename.
    const dos::Error committed = copy.commit(run.walk.have_old_archive);
    old_archive_close(run.old_archive);
    if (committed != dos::ERROR_NONE) {
        copy.discard();
        cannot_replace(run, archive);
    }
    remove_temp(work);
}

}  // namespace

void finish_archive(RunState& run) {
    if (nothing_changed(run)) {
        remove_temp(run.temp.work);
        discard_collected_comments(run);
        return;
    }
    copy_remaining_entries(run);
    static const uint8_t END_MARKER[2] = {ARC_MARKER, METHOD_END};
    out_write(run, END_MARKER, sizeof END_MARKER);
    write_comment_area(run);
    out_flush(run);
    set_final_phase(run.temp, true);
    const std::string& archive = run.options.archive_name;
    if (run.options.use_work_dir) {
        replace_by_copy(run, archive);
    } else {
        replace_by_rename(run, archive);
    }
    (void)dos::set_attributes(archive.c_str(), run.walk.attribute_word);
    set_final_phase(run.temp, false);
}

}  // namespace brenk
