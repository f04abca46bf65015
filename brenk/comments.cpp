// The comment prompts and the "C" command.
//
// A comment is one line of at most 32 characters read with the DOS line input,
// kept space-padded. In the comment command the answer ends with a line end;
// while files are added the prompt line is blanked instead, so that the file's
// progress line takes its place.
#include "brenk/comments.h"

#include <cstring>

#include "brenk/archive.h"
#include "brenk/comment_area.h"
#include "brenk/console_out.h"
#include "brenk/run_options.h"
#include "brenk/wild_match.h"
#include "common/console.h"

namespace brenk {

namespace {

bool g_archive_comment_requested = false;

// The prompt; true when something was typed.
bool read_comment() {
    std::memset(current_comment, ' ', COMMENT_SIZE);
    put_text("Comment ? ");
    char line[COMMENT_SIZE + 1] = {};
    const uint16_t typed = common::prompt_line(line, COMMENT_SIZE);
    const size_t count = typed < COMMENT_SIZE ? typed : COMMENT_SIZE;
    std::memcpy(current_comment, line, count);
    if (g_options.command == Command::comment) {
        put_line_end();
    } else {
        put_spaces(50);
        put_char('\r');
    }
    // No answer at the end of input: an empty one (the comment stays as it
    // was), and the run does not end as a success.
    if (common::answered_by_end_of_input()) note_unanswered();
    return count > 0;
}

}  // namespace

void ask_comment() {
    if (!g_options.comment_files) return;
    (void)read_comment();
}

void ask_archive_comment() {
    const bool saved = g_options.comment_files;
    g_options.comment_files = true;
    put_text("Archive ");
    char kept[COMMENT_SIZE];
    std::memcpy(kept, current_comment, COMMENT_SIZE);
    if (read_comment()) {
        std::memcpy(archive_comment, current_comment, COMMENT_SIZE);
        archive_comment_present = true;
        g_archive_comment_requested = true;
    } else {
        // An empty answer keeps the archive's comment; with none it asks for nothing.
        g_archive_comment_requested = archive_comment_present;
    }
    std::memcpy(current_comment, kept, COMMENT_SIZE);
    g_options.comment_files = saved;
}

bool archive_comment_requested() { return g_archive_comment_requested; }

void edit_comments() {
    while (arc_read_header()) {
        if (!entry_selected()) {
            arc_copy_entry();
            continue;
        }
        put_name(std::string_view(old_header.name, strnlen(old_header.name, MAX_NAME_LENGTH)));
        put_line_end();
        put_text("Old Comment : ");
        put_name(std::string_view(current_comment, COMMENT_SIZE));
        put_line_end();
        put_text("New ");
        char old[COMMENT_SIZE];
        std::memcpy(old, current_comment, COMMENT_SIZE);
        if (!read_comment() && old_archive_has_comments()) std::memcpy(current_comment, old, COMMENT_SIZE);
        arc_copy_entry();
    }
}

}  // namespace brenk
