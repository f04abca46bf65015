// The files a run creates besides the archive: the work file (the new archive
// while it is written) and the temporary files for comments, LZW output and
// the file list; their names, creation, removal, and the clean-up on every
// path out, Ctrl-Break included.
//
// Every one of them is a common::OutputFile: created new and exclusive, never
// through a link and never by emptying a file that is there, and removed by the
// clean-up of a failing run. The work file doubles as the lock of
// its archive: it is created before the old archive is opened and kept open
// until the new archive has replaced the old one, so a second run on the same
// archive finds it in use and stops before it reads anything. The replacement
// itself (finish_archive) runs in the final phase, during which neither a
// fatal error nor a Ctrl-Break removes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/output_file.h"
#include "dos/files.h"

namespace brenk {

struct RunOptions;
struct RunState;

// A temporary file or the work file: a common::OutputFile (created new, in the
// registry that the clean-up empties), with the fixed name it takes when
// TEMPNAMES FIXED asks for it.
struct TempFile : common::OutputFile {
    explicit TempFile(const char* name = nullptr) : fixed_name(name) {}
    const char* fixed_name;
    // Where the file is; empty when there is none.
    std::string path() const { return is_open() ? std::string(temporary_path()) : std::string(); }
};

// The files of one run.
struct TempFiles {
    TempFile comment{"$BRENK.CMT"};  // file comments of the new archive
    TempFile crunch{"$BRENK.CRN"};   // LZW output that outgrew the temporary buffer
    TempFile list{"$BRENK.FIL"};     // the file list when it has more than 64 entries
    // The new archive being written, held against other runs from its creation
    // until it has been renamed into place or removed.
    TempFile work;
    // Set while the old archive is being replaced: clean-up and Ctrl-Break
    // leave every file alone, so the complete work file survives a failed
    // replacement (set_final_phase marks the work file final for that).
    bool final_phase = false;
    std::string dir;  // where the temporary files go, ending in "/" or ":"
};

// The directory of the temporary files, from BRENKTMP, VOMARTMP, ARCTEMP or
// TMP (the first that is set), else "./".
void make_temp_names(TempFiles& files);

// Creates the file in TempFiles::dir under a unique name, or under its fixed name
// when TEMPNAMES FIXED is set and that name is free. Failure: fatal "Can't
// create: ".
void create_temp(RunState& run, TempFile& file);
// Closes and deletes the file if it exists.
void remove_temp(TempFile& file);
// Writes every byte or ends the run with "Disk full file: ".
void temp_file_write(RunState& run, TempFile& file, const void* bytes, size_t count);
// Seeks a temporary file (or the work file); errors are fatal.
uint32_t temp_file_seek(RunState& run, TempFile& file, int32_t offset, dos::SeekOrigin origin);

// The work file's path: with a work directory, that directory and the
// archive's base name, else the archive name, with the extension ".$$$".
std::string work_archive_path(const RunOptions& options);
// Creates the work file. When a file of that name is open in another run, the
// run ends with a message that the archive is in use; any other file at that
// name (left by a killed run, or planted) is never opened for writing nor
// removed: the work file then takes the next of ".$$0" to ".$$9" (held
// against other runs the same way), and after those a unique name.
void create_work_file(RunState& run);
// Enters or leaves the final phase (see TempFiles::final_phase).
void set_final_phase(TempFiles& files, bool final);

// "X:" for a path without a drive (the current drive), else "".
std::string drive_prefix(const std::string& path);

// Removes the temporary files and the work file unless final_phase is set;
// 1 when it did, 0 during the final phase.
int cleanup_files(TempFiles& files);
// Removes the temporary files but not the work file: a run that ends with a
// failed replacement keeps only the complete new archive.
void remove_temporary_files(TempFiles& files);

// Installs the Ctrl-Break handler for this run (the handler has no other way
// to find it: the layer calls it without context).
void install_break_handler(RunState& run);

}  // namespace brenk
