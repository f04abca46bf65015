// The comment area behind the end of an archive: an optional archive comment,
// a header record, one 32-byte comment record per entry, a 4-byte signature and
// the offset of the header record.
//
// Readers find the area from the end: the last signature in the last 1032 bytes
// that has four more bytes behind it gives the offset of the header record. The
// area is read before the entries are walked, the file comments later in blocks
// of 32 records as the entries come, the read position of the archive saved and
// restored around each block read, so the walk over the entries is not disturbed.
// The comments of the new archive are collected as its entries are written and
// appended behind its end marker by finish_archive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brenk {

inline constexpr size_t COMMENT_SIZE = 32;

// The comment of the entry being read or written (space-padded, not terminated).
extern char current_comment[COMMENT_SIZE];
// The archive comment and whether the archive has (or gets) one.
extern char archive_comment[COMMENT_SIZE];
extern bool archive_comment_present;

// Whether the old archive has file comments.
bool old_archive_has_comments();
// Whether comments are written to the new archive (comment command, suffix "C",
// or file comments in the old archive); open_comment_collection decides it.
bool comments_collected();

// Starts collecting the comments of the new archive when the command, the
// options or the old archive ask for them (after open_archive, before the
// first entry is written).
void open_comment_collection();
// Appends current_comment to the comments of the new archive (when collected).
void collect_comment();

}  // namespace brenk
