// A file being written that takes its target's place only when it is complete.
//
// The bytes go to a file created new and exclusive (never through a link, never by
// emptying a file that is there) in the target's directory under a temporary name.
// commit() closes it and renames it over the target in one step, so there is no
// moment without either the old file or the complete new one. Until then the
// target is untouched; a file that is not committed is removed: by discard(), by
// the destructor, or by discard_all_output_files(), which a program's fatal path and
// Ctrl-Break handler call to remove every file still open. The same piece serves
// temporary archives, work files, extracted files and scratch files that replace
// nothing (open_scratch).
//
// A target that is a device (NUL, CON, PRN, ...) is opened directly: there is
// nothing to replace, and committing only closes it.
#pragma once

#include <cstdint>
#include <string>

#include "dos/error.h"
#include "dos/files.h"

namespace common {

struct OutputFileOptions {
    // The temporary name to use when it is free (e.g. a program's fixed work
    // name); when a file of that name exists, or none is given, a unique name is
    // generated. A file that is there is never touched.
    const char* temporary_name = nullptr;
    // The directory of the temporary file, ending in "\", "/" or ":" (nullptr:
    // the target's own directory). The final rename only works within one drive.
    const char* directory = nullptr;
    // DOS attributes the new file gets (the archive bit is always set).
    uint8_t attributes = 0;
    // Refuse, as creating the target itself would, a target that is a directory
    // or read-only (dos::ERROR_ACCESS_DENIED). Off for files the program replaces
    // whatever they are, such as its own archive.
    bool refuse_read_only_target = true;
    // The sharing mode (dos::SHARE_*) the temporary file holds from its creation.
    // Deny-write keeps other programs from writing, removing or moving it while
    // it is being written; the program itself still renames it into place.
    uint8_t share = dos::SHARE_COMPAT;
    // With temporary_name: when a file of that name is there, the names with its
    // last character replaced by '0' to '9' are tried before a unique name.
    bool numbered_names = false;
    // A file at one of those names that is open elsewhere (another run at work
    // on the same target) ends the open with ERROR_SHARING_VIOLATION, and
    // temporary_path() names it. One that nothing holds (left by a killed run)
    // is passed over and never written or removed.
    bool refuse_held_name = false;
    // A second handle held from the creation until the file is committed or
    // removed, so that its name reads as in use even between close() and
    // commit(): the file then doubles as a lock on its target.
    bool hold = false;
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file for `target` (a DOS path). Errors as the layer's
    // create, ERROR_TOO_MANY_OPEN_FILES when too many output files are open.
    dos::Error open(const char* target, const OutputFileOptions& options = {});
    // Creates a file that replaces nothing (a program's scratch file, read back
    // and removed): in options.directory ("" or nullptr: the current one), as
    // open() creates its temporary file. commit() refuses it. On failure
    // temporary_path() is the path that could not be made (the directory when
    // no unique name could be made there).
    dos::Error open_scratch(const OutputFileOptions& options);

    bool is_open() const { return registered_; }
    bool is_device() const { return device_; }
    dos::Handle handle() const { return handle_; }
    const char* target() const { return target_.c_str(); }
    // Where the bytes are until commit (the target itself for a device).
    const char* temporary_path() const { return temporary_.c_str(); }

    // Writes every byte: ERROR_NONE, ERROR_DISK_FULL when fewer were written, or the
    // layer's error.
    dos::Error write(const void* bytes, uint32_t count);

    // Closes the file, for callers that tell a failed close from a failed rename;
    // it stays registered until commit() or discard().
    dos::Error close();
    // Closes the file (unless close() did) and renames it over the target. On a
    // failed close the file stays registered, so the program's clean-up removes
    // it. On a failed rename the complete file stays under its temporary name and
    // stays registered: the caller either keeps it (keep()) or lets the clean-up
    // remove it.
    // over_existing false: only onto a free name, so that a file that appeared
    // at the target meanwhile stays (the rename fails).
    dos::Error commit(bool over_existing = true);
    // Closes (if still open) and removes the file.
    void discard();
    // Forgets the file without removing it (it stays under temporary_path()).
    void keep();

    // A final file is past the point where a failing run may drop it: the
    // clean-up (discard_all_output_files) leaves it where it is, so a run that
    // fails while putting it in place keeps the complete file. discard() still
    // removes it. Cleared by the next open.
    void set_final(bool final) { final_ = final; }
    bool is_final() const { return final_; }

private:
    dos::Result<dos::Handle> create_temporary(const std::string& directory, const OutputFileOptions& options);
    dos::Error take(int slot, dos::Result<dos::Handle> created, const OutputFileOptions& options);
    void release_hold();
    void unregister();

    std::string target_;
    std::string temporary_;
    dos::Handle handle_ = 0;
    dos::Handle hold_ = 0;  // the second handle of OutputFileOptions::hold
    bool registered_ = false;
    bool closed_ = false;
    bool device_ = false;
    bool final_ = false;
};

// Removes every output file that is open, not committed and not final. Safe to
// call from a break handler and more than once.
void discard_all_output_files();

}  // namespace common
