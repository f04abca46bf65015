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
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "brenk/entry_pattern.h"
#include "common/console.h"

namespace brenk {

namespace {

// The prompt; true when something was typed.
bool read_comment(RunState& run) {
    char* current_comment = run.comments.current;
    std::memset(current_comment, ' ', COMMENT_SIZE);
    put_text(text::COMMENT_PROMPT);
    char line[COMMENT_SIZE + 1] = {};
    const uint16_t typed = common::prompt_line(line, COMMENT_SIZE);
    const size_t count = typed < COMMENT_SIZE ? typed : COMMENT_SIZE;
    std::memcpy(current_comment, line, count);
    if (run.options.command == Command::comment) {
        put_line_end();
    } else {
        put_spaces(50);
        put_char('\r');
    }
    // No answer at the end of input: an empty one (the comment stays as it
    // was), and the run does not end as a success.
    if (common::answered_by_end_of_input()) note_unanswered(run);
    return count > 0;
}

}  // namespace

void ask_comment(RunState& run) {
    if (!run.options.comment_files) return;
    (void)read_comment(run);
}

void ask_archive_comment(RunState& run) {
    CommentArea& c = run.comments;
    put_text(text::ARCHIVE_PROMPT);
    char kept[COMMENT_SIZE];
    std::memcpy(kept, c.current, COMMENT_SIZE);
    if (read_comment(run)) {
        std::memcpy(c.archive, c.current, COMMENT_SIZE);
        c.archive_present = true;
        c.archive_requested = true;
    } else {
        // An empty answer keeps the archive's comment; with none it asks for nothing.
        c.archive_requested = c.archive_present;
    }
    std::memcpy(c.current, kept, COMMENT_SIZE);
}

void edit_comments(RunState& run) {
    const EntryHeader& old_header = run.walk.old_header;
    char* current_comment = run.comments.current;
    while (arc_read_header(run)) {
        if (!entry_selected(run)) {
            arc_copy_entry(run);
            continue;
        }
        put_name(std::string_view(old_header.name, strnlen(old_header.name, MAX_NAME_LENGTH)));
        put_line_end();
        put_text(text::OLD_COMMENT);
        put_name(std::string_view(current_comment, COMMENT_SIZE));
        put_line_end();
        put_text(text::NEW_PROMPT);
        char old[COMMENT_SIZE];
        std::memcpy(old, current_comment, COMMENT_SIZE);
        if (!read_comment(run) && run.comments.old_has_comments) std::memcpy(current_comment, old, COMMENT_SIZE);
        arc_copy_entry(run);
    }
}

}  // namespace brenk
