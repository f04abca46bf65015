// Internal to the layer: the host side shared by the service groups.
//
// Drive mapping and path resolution, host attribute and time mapping, the handle
// table and errno translation. Program code uses the service headers instead.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/error.h"
#include "dos/files.h"
#include "dos/names.h"

namespace dos::host {

// The host directory of drive 0 = A: .. 25 = Z: (no trailing slash except for "/"),
// or nullopt when the drive is not mapped.
std::optional<std::string> drive_root(int drive);
inline constexpr int kCurrentDrive = 2;  // C:

// Joins a directory and a name with exactly one "/".
std::string join(const std::string& dir, const std::string& name);

// One directory entry as DOS sees it.
struct DirEntry {
    std::string host_name;
    std::string dos_name;  // upper-case 8.3 name or alias
    std::optional<std::string> made_as;  // the DOS spelling this process made it under
};

// What this process has done in one host directory, kept while it runs: the DOS
// names handed out there (host name -> DOS name, of files since gone too), so that
// a name, an alias above all, goes on naming the host file it was first given to
// whatever is added or deleted later; and the files it made there (created,
// replaced, renamed onto, made as a directory) with the spelling of each.
struct DirectoryMemory {
    names::GivenNames dos_names;
    std::map<std::string, std::string> made_as;  // host name -> DOS spelling
};
// The memory of a host directory (nullptr when the directory cannot be looked at).
DirectoryMemory* directory_memory(const std::string& dir);
void remember_made(const std::string& dir, const std::string& host_name, const std::string& spelling);
void forget_made(const std::string& dir, const std::string& host_name);
// Whether a name `asked` that is not the entry's exact host name reaches it (by its
// DOS name when `by_dos_name`, else by a case-insensitive match of the host name).
// A file this process made answers to the spelling it was made under, never to
// another explicit spelling (a name with a lower-case letter); made under a DOS
// name it answers to that DOS name, made under an explicit spelling to its alias
// only: "README.TXT" and "ReadMe.Txt" are not the "readme.txt" a run made, but
// files of their own.
bool reached_by(const DirEntry& entry, const std::string& asked, bool by_dos_name);
// Whether the host name `spelling` spells in `dir` is a file this process made
// under another spelling (the file it replaced under its DOS name, or the same
// file on a case-insensitive file system): making that name would put one file's
// bytes under the other's name, so it cannot be made.
bool taken_by_other_spelling(const std::string& dir, const std::string& spelling);
// The entries of a host directory with their DOS names (sorted by host name,
// without "." and "..", without the layer's volume label file).
std::vector<DirEntry> list_directory(const std::string& dir);
// Whether a host name is its own DOS name (upper case, 8.3, no alias): the kind of
// name DOS itself makes.
bool keeps_dos_name(const DirEntry& entry);
// Whether a name is looked up to use a file that is there, or to make one (create,
// replace, rename onto, make a directory, delete).
//
// A DOS name (no lower-case letter) finds its file either way, case-insensitively.
// An explicit spelling (a name with a lower-case letter, see
// names::is_explicit_spelling) stands for the host file of exactly that spelling;
// to make a file it may otherwise only reach a file whose host name is its own
// upper-case DOS name (a file DOS made), never another spelling of the same
// letters, so "notes.txt" and "Notes.TXT" are two files. Using a file is lenient:
// "readme.txt" still opens "ReadMe.txt" when that is the only one.
enum class Lookup : uint8_t { use, make };

// Finds a name component in a host directory: an exact host name first, then the
// DOS name (alias included), then a unique case-insensitive match of the full host
// name, within the limits of the lookup above. Returns the host name or nullopt.
std::optional<std::string> find_in_directory(const std::string& dir, const std::string& dos_name,
                                             Lookup lookup = Lookup::use);

struct Resolved {
    Error error = ERROR_NONE;
    int drive = kCurrentDrive;
    std::string dir;    // host directory that holds the last component
    std::string name;   // host name of the last component (as given when new)
    std::string path;   // dir joined with name ("" name: the directory itself)
    bool exists = false;
    bool at_drive_root = false;  // dir is the drive's root directory
};
// Resolves a DOS path. Every directory on the way must exist (ERROR_PATH_NOT_FOUND);
// the last component may be missing, then `exists` is false and `name` is the DOS
// name converted to a host name.
Resolved resolve(const char* dos_path, Lookup lookup = Lookup::use);
// The directory part only (a path that names a directory, as for a search or for
// create_unique_file); `dir` and `path` are that directory.
Resolved resolve_directory(const std::string& dos_dir, int drive_hint = -1, Lookup lookup = Lookup::use);

// errno to a DOS error code.
Error error_from_errno(int error_number);

// DOS attributes of a host file (directory bit included) and setting them.
uint8_t read_attributes(const std::string& path, const struct stat& st);
Error write_attributes(const std::string& path, uint8_t attributes);
bool xattrs_supported(const std::string& path);

// The name of the file that keeps a drive's volume label in the drive's root.
inline constexpr const char* kVolumeLabelFile = ".dos-volume-label";

// Handle table.
enum class Kind : uint8_t { Free, File, Nul, Console, Device, Label };
struct OpenFile {
    Kind kind = Kind::Free;
    int fd = -1;
    bool owns_fd = false;
    uint8_t mode = 0;
    bool raw = false;
    bool terminal = false;
    bool written = false;
    int lock_fd = -1;  // descriptor that holds the sharing locks (-1: none, or fd itself)
    std::optional<FileTime> pending_time;
};
inline constexpr Handle kMaxHandles = 255;
OpenFile* lookup(Handle handle);
// A free handle for the entry, or ERROR_TOO_MANY_OPEN_FILES (then the fd is closed).
Result<Handle> add_handle(const OpenFile& entry);
// Closes every handle (at exit).
void close_all();

// Takes the sharing locks of an open mode on an open host file. Returns the
// descriptor that holds them (fd itself, a second read descriptor when fd cannot
// hold read locks, or -1 when the file system has no locks), or
// ERROR_SHARING_VIOLATION when another opener's mode conflicts.
// With `made_here` (a file just created with O_EXCL) it also checks, in the same
// step, that the path still names the file: a remove_unless_held that looked at
// the new file before its locks were taken has taken it away, and the create
// fails with ERROR_SHARING_VIOLATION instead of writing a file nobody can find.
Result<int> acquire_share_locks(int fd, const std::string& path, uint8_t mode, bool made_here = false);
// Drops the "open for writing" lock that acquire_share_locks took on lock_fd.
void release_write_lock(int lock_fd);
// Removes the file at path unless another opener denies writing, checking and
// removing in one step against acquire_share_locks (a link is removed as a name,
// whatever it points at). ERROR_SHARING_VIOLATION when it is held.
Error remove_unless_held(const std::string& path);
// Whether another opener denies writing (then the file may not be deleted or renamed).
// With `except_own` the locks of this process's own handle on the file do not
// count: replace_file lets a program put a file it holds in the place of another
// it holds, as a run does with its temporary archive and the old archive.
bool write_denied_by_other(const std::string& path, bool except_own = false);
// The descriptor that holds the sharing locks of an open handle of this process on
// the file, or -1 when none is open.
int own_lock_descriptor(const struct stat& file);

// Opens a reserved device name (the last component of path) for the mode.
Result<Handle> open_device(const char* path, uint8_t mode);
// Sets the volume label of a drive from a path's drive and last component.
Error set_label_from_path(const char* path);

// Writes to a host fd, retrying after interrupts; returns the count written (short
// on a full disk or a file size limit).
uint32_t write_all(int fd, const void* data, uint32_t count, int& error_number);
// Writes DOS bytes to a terminal fd, as Unicode when the locale is UTF-8.
uint32_t write_terminal(int fd, const void* data, uint32_t count, int& error_number);
bool locale_is_utf8();

}  // namespace dos::host
