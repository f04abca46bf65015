// Opening the old archive, walking its entries and the sorted merge.
#include "brenk/archive.h"

#include <cstring>

#include "brenk/archive_file.h"
#include "brenk/buffers.h"
#include "brenk/comment_area.h"
#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "dos/files.h"

namespace brenk {

namespace {

// Whole-entry copies move in pieces of this size.
constexpr size_t COPY_PIECE = 53248;

// Only the ASCII letters a to z change ('a', 97, becomes 65). Bytes from 128 up pass through
// untouched, so the order does not depend on a locale or code page.
uint8_t fold(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - ('a' - 'A')) : c; }

// Names in archive order: byte by byte as unsigned values, a-z folded to upper case.
int compare_names(const char* a, const char* b) {
    for (size_t i = 0;; ++i) {
        const uint8_t x = fold(static_cast<uint8_t>(a[i]));
        const uint8_t y = fold(static_cast<uint8_t>(b[i]));
        // The terminating zero takes part in the comparison, so a name sorts before its own
        // extensions: "AB" against "AB.C" compares 0 with '.' and gives -1.
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// Copied and new entries both come through here, which is what makes newest_stamp cover the whole
// new archive.
void write_header(RunState& run, const EntryHeader& header) {
    uint8_t bytes[HEADER_SIZE];
    encode_header(header, bytes);
    out_write(run, bytes, sizeof bytes);
    if (header.stamp > run.walk.newest_stamp) run.walk.newest_stamp = header.stamp;
}

void blank_comment(RunState& run) { std::memset(run.comments.current, ' ', COMMENT_SIZE); }

const char* mode_word(const RunState& run) {
    if (run.options.command == Command::list) return text::MODE_SEARCHING;
    if (run.options.freshen_only) return text::MODE_FRESHENING;
    return run.walk.have_old_archive ? text::MODE_UPDATING : text::MODE_CREATING;
}

}  // namespace

void open_archive(RunState& run) {
    const char* name = run.options.archive_name.c_str();
    const Command command = run.options.command;
    const bool reading_only = command == Command::list;
    ArchiveWalk& walk = run.walk;
    blank_comment(run);
    const OpenResult opened = old_archive_open(run, name, !reading_only);
    walk.have_old_archive = opened == OpenResult::opened;
    if (!walk.have_old_archive) {
        // With no archive, at_end stops arc_read_header at once, so the merge treats each file as
        // new. The commands tested below work on existing entries and end here.
        walk.at_end = true;
        if (command == Command::delete_entries || command == Command::list || command == Command::comment ||
            run.options.freshen_only) {
            fatal(run, text::CANT_OPEN, name);
        }
    } else {
        const dos::Result<uint8_t> attributes = dos::get_attributes(name);
        if (!attributes.ok()) fatal(run, text::CANT_OPEN, name);
        if (!reading_only && (attributes.value & (dos::ATTR_READ_ONLY | dos::ATTR_SYSTEM)) != 0)
            fatal(run, name, text::IS_READ_ONLY);
        // The archive bit is set whatever the old file had. finish_archive applies this word once
        // the new file is in place.
        walk.attribute_word = static_cast<uint8_t>(dos::ATTR_ARCHIVE | attributes.value);
        read_comment_area(run);
    }
    if (run.json != nullptr) {
        // A "--json" run names the archive in its document instead.
        common::JsonArchive& listed = run.json->add_archive(run.options.archive_name, "arc");
        if (run.comments.archive_present) listed.comment = trimmed_comment(run.comments.archive);
        return;
    }
    put_text(mode_word(run));
    put_text(text::ARCHIVE_LINE);
    put_name(run.options.archive_name);
    if (run.comments.archive_present) {
        put_text(" - ");
        // The field may fill all COMMENT_SIZE bytes without a terminating zero, so the length
        // search is bounded.
        put_name(std::string_view(run.comments.archive, strnlen(run.comments.archive, COMMENT_SIZE)));
    }
    put_line_end();
}

// Leaves the read position at the entry's data. The caller must copy or skip exactly that data
// before the next call, or the marker search would start inside it.
bool arc_read_header(RunState& run) {
    ArchiveWalk& walk = run.walk;
    if (walk.at_end || !walk.have_old_archive) return false;
    size_t skipped = 0;
    for (;;) {
        uint8_t c;
        old_archive_read_exact(run, &c, 1);
        if (c == ARC_MARKER) break;
        // The count starts at 0 for each header: up to MAX_SKIPPED_BYTES stray bytes before a
        // marker are passed over, and one more ends the run.
        if (++skipped > MAX_SKIPPED_BYTES) archive_damaged(run);
    }
    uint8_t method;
    old_archive_read_exact(run, &method, 1);
    // The end marker is these two bytes alone, so no body may be read after it.
    if (method == METHOD_END) {
        // The archive stays open (and locked) until it is replaced.
        walk.at_end = true;
        return false;
    }
    // The marker and the method byte are already taken, hence the 2. How much of the array gets
    // filled depends on the method.
    uint8_t body[HEADER_SIZE - 2];
    const size_t body_size = header_body_size(method);
    old_archive_read_exact(run, body, body_size);
    decode_header_body(method, body, walk.old_header);
    next_entry_comment(run);
    return true;
}

void arc_skip_data(RunState& run) { old_archive_skip(run.old_archive, run.walk.old_header.size); }

void arc_copy_entry(RunState& run) {
    const EntryHeader& header = run.walk.old_header;
    write_header(run, header);
    uint32_t left = header.size;
    std::vector<uint8_t>& piece = run.walk.copy_buffer;
    if (left > 0 && piece.empty()) piece.resize(COPY_PIECE);
    while (left > 0) {
        // An entry of 120000 bytes moves as 53248, 53248 and 13504. An empty entry skips the loop
        // and needs no buffer.
        const size_t count = left < COPY_PIECE ? left : COPY_PIECE;
        old_archive_read_exact(run, piece.data(), count);
        out_write(run, piece.data(), count);
        left -= static_cast<uint32_t>(count);
    }
    // Works on the current comment, so callers must have this entry's comment there before they
    // copy.
    collect_comment(run);
}

void arc_write_header(RunState& run) { write_header(run, run.walk.new_header); }

// The old archive is passed once, so names must arrive in ascending compare_names order. With old
// entries A, C and E, merging B copies A and leaves C pending; merging C next finds it pending and
// replaces it.
MergeResult arc_merge_to(RunState& run, const char* name) {
    ArchiveWalk& walk = run.walk;
    char* current = run.comments.current;
    for (;;) {
        if (!walk.pending) {
            if (!arc_read_header(run)) {
                blank_comment(run);
                return MERGE_NEW;
            }
            walk.pending = true;
            // Saved because the current comment is overwritten for new files while this entry
            // waits, perhaps over several calls.
            std::memcpy(walk.pending_comment, current, COMMENT_SIZE);
        }
        const int order = compare_names(name, walk.old_header.name);
        if (order < 0) {
            // The entry stays pending; its comment is fetched again when taken up.
            blank_comment(run);
            return MERGE_NEW;
        }
        walk.pending = false;
        std::memcpy(current, walk.pending_comment, COMMENT_SIZE);
        if (order == 0) {
            // Equal stamps count as up to date, so the old entry is kept unless the file is
            // strictly newer.
            if (run.options.update_only && walk.old_header.stamp >= walk.new_header.stamp) {
                arc_copy_entry(run);
                return MERGE_KEPT;
            }
            // Only the data needs passing over: the old header was never written out, so the entry
            // drops from the new archive while its comment stays current for the replacement.
            arc_skip_data(run);
            return MERGE_REPLACE;
        }
        arc_copy_entry(run);
    }
}

void copy_remaining_entries(RunState& run) {
    ArchiveWalk& walk = run.walk;
    // The pending entry's header is read but its data is not, so it must be copied before
    // arc_read_header runs again. Its comment is put back first, since the merge blanked it.
    if (walk.pending) {
        walk.pending = false;
        std::memcpy(run.comments.current, walk.pending_comment, COMMENT_SIZE);
        arc_copy_entry(run);
    }
    while (arc_read_header(run)) arc_copy_entry(run);
}

}  // namespace brenk
