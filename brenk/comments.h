// Comments: the "C" command and the two comment prompts.
#pragma once

namespace brenk {

struct RunState;

// The "C" command: asks a new comment for each selected entry (an empty answer
// keeps the old one) and copies every entry with its comment. finish_archive
// follows.
void edit_comments(RunState& run);

// The comment prompt "Comment ? " (only with comment_files): fills
// the current comment with what was typed, space-padded.
void ask_comment(RunState& run);

// The archive comment prompt (suffix or command "X"): what is typed becomes the
// archive comment; an empty answer keeps the old one, or asks for nothing when
// the archive has none.
void ask_archive_comment(RunState& run);

}  // namespace brenk
