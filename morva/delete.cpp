// DEL removes selected file entries; RD removes selected empty directories with
// their subdirectory entries. Kept entries are copied byte for byte.
#include "morva/delete.h"

#include "common/console.h"
#include "dos/files.h"
#include "morva/container.h"
#include "morva/errors.h"
#include "morva/messages.h"
#include "morva/run_state.h"
#include "morva/memory_blocks.h"
#include "morva/selection.h"
#include "morva/settings.h"
#include "morva/spill.h"

namespace morva {
namespace {

// Both commands run in the same frame: begin_copy checks the archive and starts the new one, a
// loop over next_record copies each record or passes over it, end_copy completes the copy, and
// finish_copy commits or drops it. What is removed is simply never copied. The loops read the
// current directory and entry from the shared archive_reader(), which each next_record moves on.
// Leaving early needs only finish_copy(false), even in the middle of the walk.
inline constexpr uint32_t COPY_BUFFER_SIZE = 0x8000;

// The temporary archive is made before the archive is read: holding it keeps
// another run away from the archive until the copy is in its place (spill_open).
// A missing archive is still reported as such.
void begin_copy(const char* archive_path) {
    // A reference, so a newly allocated block stays in the run state and a later command uses it
    // again. The block is asked for in units of 16 bytes: 0x8000 / 16 = 0x800.
    uint8_t*& copy_buffer = run_state().deletion.copy_buffer;
    if (!copy_buffer) copy_buffer = alloc_block_or_fail(COPY_BUFFER_SIZE / 16);
    set_copy_buffer(copy_buffer, COPY_BUFFER_SIZE);
    spill_take_blocks();
    const dos::Error missing = dos::get_attributes(archive_path).error;
    if (missing == dos::ERROR_FILE_NOT_FOUND || missing == dos::ERROR_PATH_NOT_FOUND) fatal(ERR_ARCHIVE_NOT_FOUND);
    spill_open(archive_path);
    // False here means the archive went missing after the attribute check above.
    if (!hold_archive_to_replace(archive_path, dos::SHARE_DENY_WRITE)) fatal(ERR_ARCHIVE_NOT_FOUND);
    common::console_format(text::UPDATING_ARCHIVE, archive_path);
    // The order matters: check_records starts behind the header and returns there, and
    // rewrite_header is the first output, so damage is found before anything is written.
    read_header();
    check_records();
    rewrite_header();
}

void end_copy() {
    write_end_record();
    spill_flush();
}

// The old archive stays held until the copy has taken its place, or is dropped.
void finish_copy(bool keep_copy) {
    if (keep_copy) {
        spill_commit();
    } else {
        spill_discard();
    }
    close_archive();
}

}  // namespace

void delete_entries(const RunSettings& settings, const char* archive_path) {
    ArchiveReader& reader = archive_reader();
    begin_copy(archive_path);
    uint16_t deleted = 0;
    uint16_t kept = 0;
    bool new_directory = true;
    for (;;) {
        uint16_t tag = next_record();
        if (tag == TAG_END) break;
        if (tag == TAG_DIRECTORY) {
            new_directory = true;
            copy_directory_record();
            continue;
        }
        const EntryRecord& e = reader.entry;
        if (e.is_directory()) {
            // Subdirectory entries are kept whatever the selection and do not count as kept. With
            // three files, all selected, and one subdirectory entry, kept is 0 and the question
            // below is asked.
            copy_entry(e.packed_size);
        } else if (is_selected(settings, reader.directory_path, e.name)) {
            // The data must be passed over, because next_record expects to stand at a tag.
            skip_entry_data();
            // The heading waits for the first deletion under a directory record, so directories
            // that lose nothing are not listed.
            if (new_directory) {
                common::console_format(text::DIRECTORY_HEADING, common::printable_name(reader.directory_path).c_str());
                new_directory = false;
            }
            ++deleted;
            common::console_format(text::DELETING, common::printable_name(e.name).c_str());
        } else {
            ++kept;
            copy_entry(e.packed_size);
        }
    }
    end_copy();
    if (deleted == 0) {
        warn(ERR_FILE_NOT_FOUND);
    } else if (kept == 0) {
        // The copy is already complete here; answering no drops it and leaves the old archive in
        // place.
        common::console_text(text::CONFIRM_DELETE_ALL);
        if (!ask_yes_no()) {
            finish_copy(false);
            return;
        }
    }
    finish_copy(true);
    common::console_format(text::FILES_DELETED, deleted);
}

void remove_directories(const RunSettings& settings, const char* archive_path) {
    ArchiveReader& reader = archive_reader();
    begin_copy(archive_path);
    uint16_t removed = 0;
    bool changed = false;
    bool inside_removed = false;
    for (;;) {
        uint16_t tag = next_record();
        if (tag == TAG_END) break;
        if (tag == TAG_DIRECTORY) {
            const char* path = reader.directory_path;
            // An empty path is never removed.
            if (path[0] != '\0' && is_selected(settings, "", path)) {
                common::console_format(text::REMOVING_DIRECTORY, common::printable_name(path).c_str());
                ++removed;
                changed = true;
                inside_removed = true;
            } else {
                copy_directory_record();
                inside_removed = false;
            }
            continue;
        }
        // Any entry that follows a removed directory record, even a subdirectory entry, shows that
        // the directory is not empty. The whole copy is dropped, including removals already
        // announced.
        if (inside_removed) {
            common::console_text(text::DIRECTORY_NOT_EMPTY);
            finish_copy(false);
            return;
        }
        const EntryRecord& e = reader.entry;
        // This drops the entry by which a parent lists the directory. It sets changed but leaves
        // removed alone, so a directory with both records counts once.
        if (e.is_directory() && is_selected(settings, reader.directory_path, e.name)) {
            changed = true;
            skip_entry_data();
            continue;
        }
        copy_entry(e.packed_size);
    }
    end_copy();
    if (!changed) {
        warn(ERR_DIRECTORY_NOT_FOUND);
        finish_copy(false);
        return;
    }
    finish_copy(true);
    common::console_format(text::DIRECTORIES_REMOVED, removed);
}

}  // namespace morva
