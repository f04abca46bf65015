// The old archive and the new one: reading entries, the sorted merge, copying
// kept entries, and putting the finished archive in place of the old one.
//
// An archive is never edited in place. The old archive is read once from front
// to back; the new archive (the work file) is written by appending: kept entries
// copied byte for byte, new entries inserted in name order, then the end marker
// and the comment area. The old archive stays open for the whole run in a mode
// that keeps every other run of the program out of it, and the finished work
// file replaces it with one rename, so under the archive's name there is at every
// moment either the whole old archive or the whole new one.
//
// All writes to the new archive go through the program's output buffer; reads of
// the old archive are direct, and a short read ends the run as "error in archive".
#pragma once

#include <cstdint>
#include <vector>

#include "brenk/arc_header.h"
#include "brenk/comment_area.h"
#include "dos/files.h"

namespace brenk {

struct RunState;

// Where the walk over the old archive stands, and the entry being made.
struct ArchiveWalk {
    // The entry just read from the old archive.
    EntryHeader old_header;
    // The entry being made from a file: add_one_file fills its name and stamp,
    // the coders the rest, then arc_write_header writes it.
    EntryHeader new_header;
    bool have_old_archive = false;  // open_archive found one
    bool at_end = false;
    // old_header was read but not yet taken up by the merge.
    bool pending = false;
    // The largest stamp written to the new archive in this run (0 before any).
    uint32_t newest_stamp = 0;
    // The attributes the finished archive gets: archive, and those of the old one.
    uint8_t attribute_word = dos::ATTR_ARCHIVE;
    // The comment of the pending entry: the current comment is given to the
    // file being merged meanwhile.
    char pending_comment[COMMENT_SIZE] = {};
    // Whole-entry copies move through this in pieces (taken on the first copy).
    std::vector<uint8_t> copy_buffer;
};

// Opens archive_name (the old archive) when it exists, refusing a read-only or
// system archive unless the command is "V", reads its comment area and prints
// the mode line ("Searching", "Freshening", "Updating" or "Creating").
void open_archive(RunState& run);

// Reads the next header of the old archive into old_header (with its comment):
// true, or false at the end marker.
bool arc_read_header(RunState& run);
// Moves the read position of the old archive past the data of old_header.
void arc_skip_data(RunState& run);
// Writes old_header in the long form and copies its data to the new archive,
// then collects its comment.
void arc_copy_entry(RunState& run);
// Writes new_header to the new archive (its crc, size and method filled).
void arc_write_header(RunState& run);

enum MergeResult : int {
    MERGE_NEW = 0,      // no entry of that name: add the file
    MERGE_REPLACE = 1,  // an entry of that name was passed over: replace it
    MERGE_KEPT = 2,     // update only, the entry is as new as the file: it was copied
};
// Copies the old entries that sort before `name` (letters compared without case)
// to the new archive and tells what to do with the file of that name. Uses the
// stamp of new_header for the update-only test. The current comment is left
// with the replaced entry's comment, or spaces for a new file.
MergeResult arc_merge_to(RunState& run, const char* name);
// Copies the pending entry and every entry after it to the new archive.
void copy_remaining_entries(RunState& run);

// Completes the new archive (rest of the entries, end marker, comment area) and
// puts it in place of the old one. When nothing was added or replaced
// (files_added is 0), the command is neither "C" nor "D", and no archive
// comment or archive time was asked for, it only removes the work file and the
// old archive stays as it was, time stamp included.
void finish_archive(RunState& run);

}  // namespace brenk
