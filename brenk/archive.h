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

#include "brenk/arc_header.h"

namespace brenk {

// The entry just read from the old archive.
extern EntryHeader old_header;
// The entry being made from a file: add_one_file fills its name and stamp, the
// coders the rest, then arc_write_header writes it.
extern EntryHeader new_header;
// Opens archive_name (the old archive) when it exists, refusing a read-only or
// system archive unless the command is "V", reads its comment area and prints
// the mode line ("Searching", "Freshening", "Updating" or "Creating").
void open_archive();
// Whether there is an old archive (open_archive found one).
bool have_old_archive();

// Reads the next header of the old archive into old_header (with its comment):
// true, or false at the end marker.
bool arc_read_header();
// Moves the read position of the old archive past the data of old_header.
void arc_skip_data();
// Writes old_header in the long form and copies its data to the new archive,
// then collects its comment.
void arc_copy_entry();
// Writes new_header to the new archive (its crc, size and method filled).
void arc_write_header();

enum MergeResult : int {
    MERGE_NEW = 0,      // no entry of that name: add the file
    MERGE_REPLACE = 1,  // an entry of that name was passed over: replace it
    MERGE_KEPT = 2,     // update only, the entry is as new as the file: it was copied
};
// Copies the old entries that sort before `name` (letters compared without case)
// to the new archive and tells what to do with the file of that name. Uses the
// stamp of new_header for the update-only test. current_comment is left with
// the replaced entry's comment, or spaces for a new file.
MergeResult arc_merge_to(const char* name);

// Completes the new archive (rest of the entries, end marker, comment area) and
// puts it in place of the old one. When nothing was added or replaced (g_files_added
// is 0), the command is neither "C" nor "D", and no archive comment or archive
// time was asked for, it only removes the work file and the old archive stays as
// it was, time stamp included.
void finish_archive();

}  // namespace brenk
