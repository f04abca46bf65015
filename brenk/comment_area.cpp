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
#include "brenk/run_options.h"
#include "brenk/temp_files.h"
#include "common/endian.h"

namespace brenk {

char current_comment[COMMENT_SIZE];
char archive_comment[COMMENT_SIZE];
bool archive_comment_present = false;

namespace {

constexpr size_t RECORDS_PER_BLOCK = 32;
constexpr size_t BLOCK_SIZE = RECORDS_PER_BLOCK * COMMENT_SIZE;
// Any fixed value: readers never test the second check byte.
constexpr uint8_t CHECK_KEY[4] = {0x5B, 0xC3, 0x2E, 0x91};

bool g_comments_present = false;
bool g_collecting = false;
uint32_t g_area_offset = 0;  // the header record
uint32_t g_area_end = 0;     // the signature: records end here
uint32_t g_entry_index = 0;  // entries whose comments were taken
uint8_t g_block[BLOCK_SIZE];
uint32_t g_block_number = 0;
bool g_block_loaded = false;

void load_block(uint32_t number) {
    std::memset(g_block, ' ', sizeof g_block);
    const uint64_t start = static_cast<uint64_t>(g_area_offset) + static_cast<uint64_t>(number) * BLOCK_SIZE;
    if (start < g_area_end) {
        const uint64_t left = g_area_end - start;
        const size_t wanted = left < BLOCK_SIZE ? static_cast<size_t>(left) : BLOCK_SIZE;
        // A short read leaves spaces; the records end at the signature anyway.
        (void)old_archive_read_at(static_cast<uint32_t>(start), g_block, wanted);
    }
    g_block_number = number;
    g_block_loaded = true;
}

// The two bytes in front of `position` are the end marker 0x1A 0x00.
bool end_marker_before(uint32_t position) {
    uint8_t marker[2];
    return position >= sizeof marker && old_archive_read_at(position - 2, marker, sizeof marker) == sizeof marker &&
           marker[0] == 0x1A && marker[1] == 0x00;
}

}  // namespace

bool old_archive_has_comments() { return g_comments_present; }
bool comments_collected() { return g_collecting; }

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

void read_comment_area() {
    g_comments_present = false;
    archive_comment_present = false;
    g_entry_index = 0;
    g_block_loaded = false;
    std::memset(archive_comment, ' ', COMMENT_SIZE);
    const uint32_t size = old_archive_size();
    if (size < 74) return;
    uint8_t tail[COMMENT_TAIL_SIZE];
    const size_t tail_size = size < COMMENT_TAIL_SIZE ? size : COMMENT_TAIL_SIZE;
    const uint32_t tail_start = size - static_cast<uint32_t>(tail_size);
    if (old_archive_read_at(tail_start, tail, tail_size) != tail_size) archive_damaged();
    const long found = find_comment_signature(tail, tail_size);
    if (found < 0) return;
    const uint32_t signature_at = tail_start + static_cast<uint32_t>(found);
    const uint32_t offset = common::load_le32(tail + found + sizeof COMMENT_SIGNATURE);
    // The header record must lie between the archive's first entry and the signature.
    if (offset < 2 || offset > signature_at || signature_at - offset < COMMENT_SIZE) return;
    g_area_offset = offset;
    g_area_end = signature_at;
    load_block(0);
    // The area starts right behind the end marker (with the archive comment
    // first when the header record says so). Without that marker the signature
    // is only bytes inside an entry's data, a stored archive for instance, and
    // whatever its offset points at is no comment.
    const bool with_archive_comment = g_block[3] == 0;
    if (with_archive_comment && offset < COMMENT_SIZE) return;
    if (!end_marker_before(with_archive_comment ? offset - COMMENT_SIZE : offset)) return;
    g_comments_present = g_block[0] <= 1;
    if (with_archive_comment &&
        old_archive_read_at(offset - COMMENT_SIZE, archive_comment, COMMENT_SIZE) == COMMENT_SIZE) {
        archive_comment_present = true;
    }
}

void next_entry_comment() {
    std::memset(current_comment, ' ', COMMENT_SIZE);
    const uint32_t index = g_entry_index++;
    if (!g_comments_present) return;
    // Record 0 is the header record; entry k has record k + 1.
    const uint64_t record = static_cast<uint64_t>(index) + 1;
    const uint32_t block = static_cast<uint32_t>(record / RECORDS_PER_BLOCK);
    if (!g_block_loaded || block != g_block_number) load_block(block);
    std::memcpy(current_comment, g_block + (record % RECORDS_PER_BLOCK) * COMMENT_SIZE, COMMENT_SIZE);
}

void open_comment_collection() {
    g_collecting = g_options.command == Command::comment || g_options.comment_files || g_comments_present;
    if (g_collecting && !g_comment_temp.is_open()) create_temp(g_comment_temp);
}

void collect_comment() {
    if (!g_collecting) return;
    temp_file_write(g_comment_temp, current_comment, COMMENT_SIZE);
}

void write_comment_area() {
    if (!archive_comment_present && !g_collecting) return;
    if (archive_comment_present) out_write(archive_comment, COMMENT_SIZE);
    const uint32_t offset = out_position();
    uint8_t header[COMMENT_SIZE];
    build_comment_header(g_collecting, archive_comment_present, offset, header);
    out_write(header, COMMENT_SIZE);
    if (g_collecting) {
        temp_file_seek(g_comment_temp, 0, dos::SEEK_FROM_START);
        uint8_t piece[BLOCK_SIZE];
        for (;;) {
            const dos::Result<uint32_t> got = dos::read_file(g_comment_temp.handle, piece, sizeof piece);
            if (!got.ok()) fatal("Can't read: ", drive_prefix(g_comment_temp.path), g_comment_temp.path);
            if (got.value == 0) break;
            out_write(piece, got.value);
        }
        remove_temp(g_comment_temp);
    }
    uint8_t trailer[8];
    std::memcpy(trailer, COMMENT_SIGNATURE, sizeof COMMENT_SIGNATURE);
    common::store_le32(trailer + 4, offset);
    out_write(trailer, sizeof trailer);
}

void discard_collected_comments() { remove_temp(g_comment_temp); }

}  // namespace brenk
