// Reading and writing the comment area behind the end marker.
//
// An archive that carries comments ends in a signature and the offset of the
// header record; the file comments follow that record, one per entry in entry
// order, and an archive comment may precede it. The offset comes from the
// file, so it is taken only when the header record lies wholly between the
// start of the archive and the signature and the area begins right behind an
// end marker, and a record that would reach past
// the signature reads as spaces: whatever the offset says, nothing outside the
// area is taken for a comment.
#include "brenk/comment_area.h"

#include <cstring>

#include "brenk/archive_file.h"
#include "brenk/buffers.h"
#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "brenk/temp_files.h"
#include "common/endian.h"

namespace brenk {

std::string trimmed_comment(const char (&field)[COMMENT_SIZE]) {
    size_t length = strnlen(field, COMMENT_SIZE);
    while (length > 0 && field[length - 1] == ' ') --length;
    return std::string(field, length);
}

namespace {

constexpr size_t RECORDS_PER_BLOCK = COMMENT_RECORDS_PER_BLOCK;
constexpr size_t BLOCK_SIZE = RECORDS_PER_BLOCK * COMMENT_SIZE;
// Any fixed value: readers never test the second check byte.
constexpr uint8_t CHECK_KEY[4] = {0x5B, 0xC3, 0x2E, 0x91};

void load_block(RunState& run, uint32_t number) {
    CommentArea& c = run.comments;
    std::memset(c.block, ' ', sizeof c.block);
    const uint64_t start = static_cast<uint64_t>(c.area_offset) + static_cast<uint64_t>(number) * BLOCK_SIZE;
    if (start < c.area_end) {
        const uint64_t left = c.area_end - start;
        const size_t wanted = left < BLOCK_SIZE ? static_cast<size_t>(left) : BLOCK_SIZE;
        // A short read leaves spaces; the records end at the signature anyway.
        (void)old_archive_read_at(run, static_cast<uint32_t>(start), c.block, wanted);
    }
    c.block_number = number;
    c.block_loaded = true;
}

// The two bytes in front of `position` are the end marker 0x1A 0x00.
bool end_marker_before(RunState& run, uint32_t position) {
    uint8_t marker[2];
    return position >= sizeof marker &&
           old_archive_read_at(run, position - 2, marker, sizeof marker) == sizeof marker && marker[0] == 0x1A &&
           marker[1] == 0x00;
}

}  // namespace

long find_comment_signature(const uint8_t* tail, size_t count) {
    if (count < 8) return -1;
    for (size_t i = count - 8 + 1; i-- > 0;) {
        if (std::memcmp(tail + i, COMMENT_SIGNATURE, sizeof COMMENT_SIGNATURE) == 0) return static_cast<long>(i);
    }
    return -1;
}

void build_comment_header(bool file_comments, bool has_archive_comment, uint32_t offset,
                          uint8_t out[COMMENT_SIZE]) {
    std::memset(out, ' ', COMMENT_SIZE);
    if (file_comments) {
        uint8_t b[4];
        common::store_le32(b, offset);
        out[0] = 0x01;
        out[1] = static_cast<uint8_t>(b[0] ^ b[1] ^ b[2] ^ b[3]);
        uint8_t second = 0;
        for (int i = 0; i < 4; ++i) second ^= static_cast<uint8_t>(~b[i] ^ CHECK_KEY[i]);
        out[2] = second;
    }
    if (has_archive_comment) out[3] = 0x00;
}

void read_comment_area(RunState& run) {
    CommentArea& c = run.comments;
    c.old_has_comments = false;
    c.archive_present = false;
    c.entry_index = 0;
    c.block_loaded = false;
    std::memset(c.archive, ' ', COMMENT_SIZE);
    const uint32_t size = run.old_archive.size;
    if (size < 74) return;
    uint8_t tail[COMMENT_TAIL_SIZE];
    const size_t tail_size = size < COMMENT_TAIL_SIZE ? size : COMMENT_TAIL_SIZE;
    const uint32_t tail_start = size - static_cast<uint32_t>(tail_size);
    if (old_archive_read_at(run, tail_start, tail, tail_size) != tail_size) archive_damaged(run);
    const long found = find_comment_signature(tail, tail_size);
    if (found < 0) return;
    const uint32_t signature_at = tail_start + static_cast<uint32_t>(found);
    const uint32_t offset = common::load_le32(tail + found + sizeof COMMENT_SIGNATURE);
    // The header record must lie between the archive's first entry and the signature.
    if (offset < 2 || offset > signature_at || signature_at - offset < COMMENT_SIZE) return;
    c.area_offset = offset;
    c.area_end = signature_at;
    load_block(run, 0);
    // The area starts right behind the end marker (with the archive comment
    // first when the header record says so). Without that marker the signature
    // is only bytes inside an entry's data, a stored archive for instance, and
    // whatever its offset points at is no comment.
    const bool with_archive_comment = c.block[3] == 0;
    if (with_archive_comment && offset < COMMENT_SIZE) return;
    if (!end_marker_before(run, with_archive_comment ? offset - COMMENT_SIZE : offset)) return;
    c.old_has_comments = c.block[0] <= 1;
    if (with_archive_comment &&
        old_archive_read_at(run, offset - COMMENT_SIZE, c.archive, COMMENT_SIZE) == COMMENT_SIZE) {
        c.archive_present = true;
    }
}

void next_entry_comment(RunState& run) {
    CommentArea& c = run.comments;
    std::memset(c.current, ' ', COMMENT_SIZE);
    const uint32_t index = c.entry_index++;
    if (!c.old_has_comments) return;
    // Record 0 is the header record; entry k has record k + 1.
    const uint64_t record = static_cast<uint64_t>(index) + 1;
    const uint32_t block = static_cast<uint32_t>(record / RECORDS_PER_BLOCK);
    if (!c.block_loaded || block != c.block_number) load_block(run, block);
    std::memcpy(c.current, c.block + (record % RECORDS_PER_BLOCK) * COMMENT_SIZE, COMMENT_SIZE);
}

void open_comment_collection(RunState& run) {
    CommentArea& c = run.comments;
    c.collecting = run.options.command == Command::comment || run.options.comment_files || c.old_has_comments;
    if (c.collecting && !run.temp.comment.is_open()) create_temp(run, run.temp.comment);
}

void collect_comment(RunState& run) {
    if (!run.comments.collecting) return;
    temp_file_write(run, run.temp.comment, run.comments.current, COMMENT_SIZE);
}

void write_comment_area(RunState& run) {
    CommentArea& c = run.comments;
    if (!c.archive_present && !c.collecting) return;
    if (c.archive_present) out_write(run, c.archive, COMMENT_SIZE);
    const uint32_t offset = out_position(run);
    uint8_t header[COMMENT_SIZE];
    build_comment_header(c.collecting, c.archive_present, offset, header);
    out_write(run, header, COMMENT_SIZE);
    if (c.collecting) {
        TempFile& comments = run.temp.comment;
        temp_file_seek(run, comments, 0, dos::SEEK_FROM_START);
        uint8_t piece[BLOCK_SIZE];
        for (;;) {
            const dos::Result<uint32_t> got = dos::read_file(comments.handle(), piece, sizeof piece);
            if (!got.ok()) fatal(run, text::CANT_READ, drive_prefix(comments.path()), comments.path());
            if (got.value == 0) break;
            out_write(run, piece, got.value);
        }
        remove_temp(comments);
    }
    uint8_t trailer[8];
    std::memcpy(trailer, COMMENT_SIGNATURE, sizeof COMMENT_SIGNATURE);
    common::store_le32(trailer + 4, offset);
    out_write(run, trailer, sizeof trailer);
}

void discard_collected_comments(RunState& run) { remove_temp(run.temp.comment); }

}  // namespace brenk
