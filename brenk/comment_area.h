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
#include <string>

namespace brenk {

struct RunState;

inline constexpr size_t COMMENT_SIZE = 32;
inline constexpr size_t COMMENT_RECORDS_PER_BLOCK = 32;

// The comments of one run: those of the old archive as they are read, and
// the archive comment.
struct CommentArea {
    // The comment of the entry being read or written (space-padded, not terminated).
    char current[COMMENT_SIZE] = {};
    // The archive comment and whether the archive has (or gets) one.
    char archive[COMMENT_SIZE] = {};
    bool archive_present = false;
    // An archive comment was asked for and counts as a change.
    bool archive_requested = false;

    bool old_has_comments = false;  // the old archive has file comments
    // Comments are written to the new archive (comment command, suffix "C",
    // or file comments in the old archive); open_comment_collection decides it.
    bool collecting = false;
    uint32_t area_offset = 0;  // the header record
    uint32_t area_end = 0;     // the signature: records end here
    uint32_t entry_index = 0;  // entries whose comments were taken
    uint8_t block[COMMENT_RECORDS_PER_BLOCK * COMMENT_SIZE] = {};
    uint32_t block_number = 0;
    bool block_loaded = false;
};

// A comment field as text: its bytes up to a zero, without the blanks that pad it.
std::string trimmed_comment(const char (&field)[COMMENT_SIZE]);

// Starts collecting the comments of the new archive when the command, the
// options or the old archive ask for them (after open_archive, before the
// first entry is written).
void open_comment_collection(RunState& run);
// Appends the current comment to the comments of the new archive (when collected).
void collect_comment(RunState& run);

// The pieces the archive walk and finish_archive use.
// Finds and reads the comment area of the old archive (just opened).
void read_comment_area(RunState& run);
// Makes the current comment that of the entry just read (spaces when the
// old archive has no file comments).
void next_entry_comment(RunState& run);
// Appends the archive comment, the header record, the collected comments, the
// signature and the offset to the new archive, when there is anything to keep.
void write_comment_area(RunState& run);
// Drops the collected comments (the run leaves the archive as it was).
void discard_collected_comments(RunState& run);

// The format, free of any file.
inline constexpr uint8_t COMMENT_SIGNATURE[4] = {'J', 'X', 0xAA, 0x55};
// The area is searched for in this many bytes at the end of the archive.
inline constexpr size_t COMMENT_TAIL_SIZE = 1032;
// Position in `tail` of the last signature with four more bytes behind it, or
// -1 when there is none.
long find_comment_signature(const uint8_t* tail, size_t count);
// The header record: 0x01 and the two check bytes of `offset` when file
// comments follow (else spaces), 0x00 in byte 3 when an archive comment
// precedes it, spaces elsewhere.
void build_comment_header(bool file_comments, bool has_archive_comment, uint32_t offset,
                          uint8_t out[COMMENT_SIZE]);

}  // namespace brenk
