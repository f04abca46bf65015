// Path containment: whether a DOS path, resolved on the host with its symbolic
// links followed, stays inside a directory.
//
// Programs that write files named by an archive ask this before creating one, so
// that a link planted in the destination (or a ".." that the DOS rules let through)
// cannot carry the output elsewhere.
#pragma once

namespace dos {

// True when the file `path` would be created inside the directory `root` (both DOS
// paths): its parent directory resolves inside root, and a link at path itself
// points inside too. Paths that do not resolve cannot be created either, so they
// count as inside; the create then reports the failure.
bool path_stays_inside(const char* root, const char* path);

}  // namespace dos
