// Completing the new archive and putting it in place of the old one.
//
// The old archive is never deleted first: the finished work file is renamed
// over it in one step, or, when it was built in a work directory (another drive
// perhaps), copied into a new file beside the archive that is then renamed over
// it. Whatever happens, the archive's name holds the whole old archive until
// the whole new one takes its place. The replacement runs in the final phase,
// in which neither a fatal error nor a Ctrl-Break removes the complete work file.
#include <string>

#include "brenk/archive.h"
#include "brenk/archive_file.h"
#include "brenk/archive_state.h"
#include "brenk/buffers.h"
#include "brenk/comment_area.h"
#include "brenk/comments.h"
#include "brenk/console_out.h"
#include "brenk/run_options.h"
#include "brenk/temp_files.h"
#include "common/output_file.h"
#include "dos/files.h"

namespace brenk {

namespace {

constexpr size_t COPY_PIECE = 53248;

bool nothing_changed() {
    const Command command = g_options.command;
    return g_files_added == 0 && command != Command::comment && command != Command::delete_entries &&
           !archive_comment_requested() && !g_options.archive_time_latest;
}

// The archive's time becomes that of its newest entry (when it has any).
void stamp_latest(dos::Handle handle) {
    const uint32_t stamp = newest_stamp();
    if (!g_options.archive_time_latest || stamp == 0) return;
    dos::FileTime time;
    time.date = stamp_date(stamp);
    time.time = stamp_time(stamp);
    (void)dos::set_file_time(handle, time);
}

// A failure in the final phase keeps the complete work file: the message says
// where it is.
[[noreturn]] void fail_keeping_work_file(const char* message, const std::string& path) {
    fatal(message, drive_prefix(path) + path, " - the new archive is kept as " + g_work_file.path);
}

[[noreturn]] void cannot_replace(const std::string& archive) { fail_keeping_work_file("Can't create: ", archive); }

// Renames `from` over the archive: over the old one when there was one, else
// only onto a free name (a run that created the archive meanwhile keeps it).
// The old archive is still held during the rename and let go only afterwards:
// a run that has waited for it then opens the new archive, never the old one
// (whose additions it would otherwise write over ours).
dos::Error rename_into_place(const char* from, const std::string& archive) {
    const dos::Error error =
        have_old_archive() ? dos::replace_file(from, archive.c_str()) : dos::rename_file(from, archive.c_str());
    old_archive_close();
    return error;
}

void replace_by_rename(const std::string& archive) {
    stamp_latest(g_work_file.handle);
    close_work_file();
    if (rename_into_place(g_work_file.path.c_str(), archive) != dos::ERROR_NONE) cannot_replace(archive);
    forget_work_file();
}

// Room for the copy on the file system that holds the archive's directory
// (which need not be the one of its drive's root). The old archive stays
// until the copy is complete, so its space does not count.
void check_disk_space(const std::string& archive, uint32_t needed) {
    const dos::Result<dos::DiskFree> free = dos::disk_free_at(archive.c_str());
    if (!free.ok() || free.value.available_bytes < needed) {
        g_final_phase = false;
        fatal("Insufficient disk space for updated archive ", drive_prefix(archive), archive);
    }
}

void replace_by_copy(const std::string& archive) {
    const dos::Result<uint32_t> size = dos::seek_file(g_work_file.handle, 0, dos::SEEK_FROM_END);
    if (!size.ok()) fail_keeping_work_file("Can't read: ", g_work_file.path);
    check_disk_space(archive, size.value);
    common::OutputFile copy;
    common::OutputFileOptions options;
    options.refuse_read_only_target = false;
    if (copy.open(archive.c_str(), options) != dos::ERROR_NONE) cannot_replace(archive);
    (void)dos::seek_file(g_work_file.handle, 0, dos::SEEK_FROM_START);
    static uint8_t piece[COPY_PIECE];
    for (;;) {
        const dos::Result<uint32_t> got = dos::read_file(g_work_file.handle, piece, sizeof piece);
        if (!got.ok()) {
            copy.discard();
            fail_keeping_work_file("Can't read: ", g_work_file.path);
        }
        if (got.value == 0) break;
        if (copy.write(piece, got.value) != dos::ERROR_NONE) {
            const std::string path = copy.temporary_path();
            copy.discard();
            fail_keeping_work_file("Disk full file: ", path);
        }
    }
    stamp_latest(copy.handle());
    if (!have_old_archive()) {
        // Only onto a free name, as with the rename.
        if (dos::get_attributes(archive.c_str()).ok()) {
            copy.discard();
            cannot_replace(archive);
        }
    }
    const dos::Error committed = copy.commit();
    old_archive_close();
    if (committed != dos::ERROR_NONE) {
        copy.discard();
        cannot_replace(archive);
    }
    remove_temp(g_work_file);
}

}  // namespace

void finish_archive() {
    if (nothing_changed()) {
        remove_temp(g_work_file);
        discard_collected_comments();
        return;
    }
    copy_remaining_entries();
    static const uint8_t END_MARKER[2] = {ARC_MARKER, METHOD_END};
    out_write(END_MARKER, sizeof END_MARKER);
    write_comment_area();
    out_flush();
    g_final_phase = true;
    const std::string& archive = g_options.archive_name;
    if (g_options.use_work_dir) {
        replace_by_copy(archive);
    } else {
        replace_by_rename(archive);
    }
    (void)dos::set_attributes(archive.c_str(), archive_attributes());
    g_final_phase = false;
}

}  // namespace brenk
