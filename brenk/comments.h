// Comments: the "C" command and the two comment prompts.
#pragma once

namespace brenk {

// The "C" command: asks a new comment for each selected entry (an empty answer
// keeps the old one) and copies every entry with its comment. finish_archive
// follows.
void edit_comments();

// The comment prompt "Comment ? " (only with comment_files): fills
// current_comment with what was typed, space-padded.
void ask_comment();

// The archive comment prompt (suffix or command "X"): what is typed becomes the
// archive comment; an empty answer keeps the old one, or asks for nothing when
// the archive has none.
void ask_archive_comment();
// Whether an archive comment was asked for and counts as a change.
bool archive_comment_requested();

}  // namespace brenk
