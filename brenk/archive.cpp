// Opening the old archive, walking its entries and the sorted merge.
#include "brenk/archive.h"

#include <cstring>

#include "brenk/archive_file.h"
#include "brenk/archive_state.h"
#include "brenk/buffers.h"
#include "brenk/comment_area.h"
#include "brenk/console_out.h"
#include "brenk/run_options.h"
#include "dos/files.h"

namespace brenk {

EntryHeader old_header;
EntryHeader new_header;

namespace {

// Set at the end marker, or at once when there is no old archive; arc_read_header then returns
// false without reading.
bool g_at_end = false;
// True while old_header has been read but its data neither copied nor skipped. The read position
// then stands at that data, so no other header may be read.
bool g_pending = false;
uint32_t g_newest_stamp = 0;
uint8_t g_attribute_word = dos::ATTR_ARCHIVE;
bool g_old_archive = false;
// The comment of the pending entry: current_comment is given to the file being
// merged meanwhile.
char g_pending_comment[COMMENT_SIZE];

// Whole-entry copies move through this in pieces.
constexpr size_t COPY_PIECE = 53248;
uint8_t g_copy_buffer[COPY_PIECE];

uint8_t fold(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - ('a' - 'A')) : c; }

// Names in archive order: byte by byte as unsigned values, a-z folded to upper case.
int compare_names(const char* a, const char* b) {
    for (size_t i = 0;; ++i) {
        const uint8_t x = fold(static_cast<uint8_t>(a[i]));
        const uint8_t y = fold(static_cast<uint8_t>(b[i]));
        // The zero takes part in the comparison, so "AB" sorts before "ABC", while "a.txt" and
        // "A.TXT" are equal.
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// Copied and new entries both pass through here, so g_newest_stamp covers everything in the new
// archive.
void write_header(const EntryHeader& header) {
    uint8_t bytes[HEADER_SIZE];
    encode_header(header, bytes);
    out_write(bytes, sizeof bytes);
    if (header.stamp > g_newest_stamp) g_newest_stamp = header.stamp;
}

void blank_comment() { std::memset(current_comment, ' ', COMMENT_SIZE); }

const char* mode_word() {
    if (g_options.command == Command::list) return "Searching";
    if (g_options.freshen_only) return "Freshening";
    return g_old_archive ? "Updating" : "Creating";
}

}  // namespace

bool have_old_archive() { return g_old_archive; }
uint32_t newest_stamp() { return g_newest_stamp; }
uint8_t archive_attributes() { return g_attribute_word; }

void open_archive() {
    const char* name = g_options.archive_name.c_str();
    const Command command = g_options.command;
    const bool reading_only = command == Command::list;
    g_at_end = false;
    g_pending = false;
    g_newest_stamp = 0;
    g_attribute_word = dos::ATTR_ARCHIVE;
    blank_comment();
    old_archive_close();
    const OpenResult opened = old_archive_open(name, !reading_only);
    g_old_archive = opened == OpenResult::opened;
    if (!g_old_archive) {
        // With no old archive the merge reports each file as new. Commands that need existing
        // entries stop here instead.
        g_at_end = true;
        if (command == Command::delete_entries || command == Command::list || command == Command::comment ||
            g_options.freshen_only) {
            fatal("Can't open: ", name);
        }
    } else {
        const dos::Result<uint8_t> attributes = dos::get_attributes(name);
        if (!attributes.ok()) fatal("Can't open: ", name);
        if (!reading_only && (attributes.value & (dos::ATTR_READ_ONLY | dos::ATTR_SYSTEM)) != 0)
            fatal(name, " is read-only!");
        // The archive bit is set whatever the old file had; its other attributes are kept.
        g_attribute_word = static_cast<uint8_t>(dos::ATTR_ARCHIVE | attributes.value);
        read_comment_area();
    }
    put_text(mode_word());
    put_text(" Archive: ");
    put_name(g_options.archive_name);
    if (archive_comment_present) {
        put_text(" - ");
        put_name(std::string_view(archive_comment, strnlen(archive_comment, COMMENT_SIZE)));
    }
    put_line_end();
}

// Expects the read position just behind the previous entry's data, so each header must be followed
// by arc_skip_data or arc_copy_entry before the next call.
bool arc_read_header() {
    if (g_at_end || !g_old_archive) return false;
    size_t skipped = 0;
    for (;;) {
        uint8_t c;
        old_archive_read_exact(&c, 1);
        if (c == ARC_MARKER) break;
        // 128 stray bytes are passed over; the 129th ends the run.
        if (++skipped > MAX_SKIPPED_BYTES) archive_damaged();
    }
    uint8_t method;
    old_archive_read_exact(&method, 1);
    if (method == METHOD_END) {
        // The archive stays open (and locked) until it is replaced.
        g_at_end = true;
        return false;
    }
    uint8_t body[HEADER_SIZE - 2];
    const size_t body_size = header_body_size(method);
    old_archive_read_exact(body, body_size);
    decode_header_body(method, body, old_header);
    // Called once for each header read, and not for the end marker, to keep the comments in step
    // with the entries.
    next_entry_comment();
    return true;
}

// Only moves the position. A size that runs past the end of the file shows up at the next read,
// which ends the run.
void arc_skip_data() { old_archive_skip(old_header.size); }

void arc_copy_entry() {
    write_header(old_header);
    uint32_t left = old_header.size;
    while (left > 0) {
        // An entry of 60000 bytes moves as 53248 and then 6752; an empty one writes just its
        // header.
        const size_t piece = left < COPY_PIECE ? left : COPY_PIECE;
        old_archive_read_exact(g_copy_buffer, piece);
        out_write(g_copy_buffer, piece);
        left -= static_cast<uint32_t>(piece);
    }
    collect_comment();
}

void arc_write_header() { write_header(new_header); }

// Names must arrive in archive order, since passed entries can't be revisited. With old entries A,
// C and E, merging B copies A, leaves C pending and returns MERGE_NEW; merging C then takes up the
// pending header without reading and returns MERGE_REPLACE.
MergeResult arc_merge_to(const char* name) {
    for (;;) {
        if (!g_pending) {
            if (!arc_read_header()) {
                blank_comment();
                return MERGE_NEW;
            }
            g_pending = true;
            std::memcpy(g_pending_comment, current_comment, COMMENT_SIZE);
        }
        const int order = compare_names(name, old_header.name);
        if (order < 0) {
            // The entry stays pending; its comment is fetched again when taken up.
            blank_comment();
            return MERGE_NEW;
        }
        g_pending = false;
        // Must come before arc_copy_entry, which collects whatever current_comment holds.
        std::memcpy(current_comment, g_pending_comment, COMMENT_SIZE);
        if (order == 0) {
            // An equal stamp counts as up to date, so the old entry is kept.
            if (g_options.update_only && old_header.stamp >= new_header.stamp) {
                arc_copy_entry();
                return MERGE_KEPT;
            }
            arc_skip_data();
            return MERGE_REPLACE;
        }
        arc_copy_entry();
    }
}

void copy_remaining_entries() {
    // The pending entry goes first: its header is already consumed, and reading on would take its
    // data for the next header.
    if (g_pending) {
        g_pending = false;
        std::memcpy(current_comment, g_pending_comment, COMMENT_SIZE);
        arc_copy_entry();
    }
    while (arc_read_header()) arc_copy_entry();
}

}  // namespace brenk
