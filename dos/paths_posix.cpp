// Drive mapping and DOS path resolution against the host file system.
//
// Each drive letter maps to a host directory through DOS_DRIVE_<letter>; C: is the
// current drive and maps to "/" unless DOS_DRIVE_C says otherwise. Relative paths on
// the current drive start from the host's working directory. Every component is
// looked up case-insensitively, aliases of long host names included.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "dos/host.h"
#include "dos/names.h"
#include "dos/system.h"

namespace dos::host {
namespace {

// stat follows symbolic links, so a link to a directory counts as a directory. A failed stat, for
// whatever reason, gives false.
bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string current_directory() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
    return buffer;
}

// Resolves symbolic links and ".." so that two spellings of one directory compare equal. When
// realpath fails the path comes back unchanged, and a comparison is then purely textual.
std::string canonical(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return path;
    return buffer;
}

// "FOO." names the same file as "FOO" in DOS.
std::string lookup_form(const std::string& dos_name) {
    std::string name = names::upper(dos_name);
    // Only a sole dot at the very end is dropped: "foo." becomes "FOO", while "A.B." stays because
    // its first dot is not its last. The size test keeps "." whole.
    if (name.size() > 1 && name.back() == '.' && name != ".." &&
        name.find('.') == name.size() - 1) {
        name.pop_back();
    }
    return name;
}

}  // namespace

// The environment is read on each call. An empty variable counts as unset, and an unset one leaves
// only the current drive with a root; other letters give nullopt.
std::optional<std::string> drive_root(int drive) {
    if (drive < 0 || drive > 25) return std::nullopt;
    const std::string variable = std::string("DOS_DRIVE_") + static_cast<char>('A' + drive);
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr || *value == '\0') {
        if (drive == kCurrentDrive) return std::string("/");
        return std::nullopt;
    }
    // Trailing slashes go, but a lone "/" survives: "/srv/c//" becomes "/srv/c" and "//" becomes
    // "/".
    std::string root = value;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::string join(const std::string& dir, const std::string& name) {
    if (name.empty()) return dir;
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// A directory that cannot be opened gives an empty list, the same as one without entries.
std::vector<DirEntry> list_directory(const std::string& dir) {
    std::vector<std::string> host_names;
    if (DIR* handle = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(handle)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            if (std::strcmp(name, kVolumeLabelFile) == 0) continue;
            host_names.emplace_back(name);
        }
        ::closedir(handle);
    }
    // readdir promises no order. Sorting keeps the result, and the snapshot find_first takes of
    // it, in a repeatable order.
    std::sort(host_names.begin(), host_names.end());
    DirectoryMemory* memory = directory_memory(dir);
    // Without a memory the aliases are worked out from the present names alone, so they can change
    // as files come and go.
    if (memory == nullptr) {
        const std::vector<std::string> dos_names = names::assign_dos_names(host_names);
        std::vector<DirEntry> entries;
        for (size_t i = 0; i < host_names.size(); ++i) entries.push_back({host_names[i], dos_names[i], {}});
        return entries;
    }
    // A file made under a spelling of its own does not take the DOS name its
    // letters spell in upper case: that is another spelling, which a run may make
    // as a file of its own.
    std::set<std::string> alias_only;
    for (const auto& [host, spelling] : memory->made_as) {
        // A host name that already has a DOS name is left out, since the name given earlier must
        // stay.
        if (names::is_explicit_spelling(spelling) && !memory->dos_names.contains(host)) alias_only.insert(host);
    }
    const std::vector<std::string> dos_names = names::assign_dos_names(host_names, memory->dos_names, alias_only);
    std::vector<DirEntry> entries;
    entries.reserve(host_names.size());
    for (size_t i = 0; i < host_names.size(); ++i) {
        // emplace leaves an existing entry alone, so the first name given to a host file stays.
        // Entries of vanished files are not removed here, which keeps their names reserved.
        memory->dos_names.emplace(host_names[i], dos_names[i]);
        std::optional<std::string> made_as;
        if (const auto made = memory->made_as.find(host_names[i]); made != memory->made_as.end()) made_as = made->second;
        entries.push_back({host_names[i], dos_names[i], std::move(made_as)});
    }
    return entries;
}

// True for "README.TXT" shown as itself; false for "readme.txt" and for a name shown under an
// alias.
bool keeps_dos_name(const DirEntry& entry) { return entry.host_name == names::cp437_to_utf8(entry.dos_name); }

// Tries the exact host spelling first, then the DOS names of the listing, then full host names
// compared in upper case. The order matters: an exact hit wins over an alias and avoids reading
// the directory.
std::optional<std::string> find_in_directory(const std::string& dir, const std::string& dos_name, Lookup lookup) {
    const std::string exact = names::cp437_to_utf8(dos_name);
    struct stat st;
    // lstat lets a dangling symbolic link count as found. The label file is refused here, and the
    // listing below omits it too.
    if (exact != kVolumeLabelFile && ::lstat(join(dir, exact).c_str(), &st) == 0) return exact;

    // When making a file under a name with lower-case letters, an entry that differs only in case
    // must not be taken for it.
    const bool exact_only = lookup == Lookup::make && names::is_explicit_spelling(dos_name);
    const std::string wanted = lookup_form(dos_name);
    const std::vector<DirEntry> entries = list_directory(dir);
    for (const DirEntry& entry : entries) {
        if (entry.dos_name == wanted && (!exact_only || keeps_dos_name(entry)) && reached_by(entry, dos_name, true)) {
            return entry.host_name;
        }
    }
    if (exact_only) return std::nullopt;
    std::optional<std::string> found;
    // Finds a long name typed in full although its DOS name is an alias: "LONGFILENAME.TXT"
    // reaches "longfilename.txt". If "LongFileName.txt" also matches, neither is chosen.
    for (const DirEntry& entry : entries) {
        std::string dos;
        if (names::utf8_to_cp437(entry.host_name, dos) && names::upper(dos) == wanted &&
            reached_by(entry, dos_name, false)) {
            if (found) return std::nullopt;  // ambiguous
            found = entry.host_name;
        }
    }
    return found;
}

static Resolved resolve_parts(const names::PathParts& parts, bool whole_is_directory, Lookup lookup) {
    Resolved r;
    r.drive = parts.drive < 0 ? kCurrentDrive : parts.drive;
    const std::optional<std::string> root = drive_root(r.drive);
    if (!root) {
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    // A relative path on another drive starts at that drive's root, because only the current drive
    // has a working directory here.
    std::string dir = (parts.absolute || r.drive != kCurrentDrive) ? *root : current_directory();
    // Counts the leading components that must be directories: 2 of 3 for "A\B\C.TXT", all 3 for
    // "A\B\C\", and 0 for an empty path.
    const size_t directories = whole_is_directory || parts.trailing_separator
                                   ? parts.components.size()
                                   : (parts.components.empty() ? 0 : parts.components.size() - 1);
    for (size_t i = 0; i < directories; ++i) {
        const std::string& component = parts.components[i];
        if (component == ".") continue;
        if (component == "..") {
            // The host resolves "..", so after a symbolic link it leads to the parent of the
            // link's target.
            dir = join(dir, "..");
            continue;
        }
        const std::optional<std::string> host = find_in_directory(dir, component, lookup);
        if (!host || !is_directory(join(dir, *host))) {
            r.error = ERROR_PATH_NOT_FOUND;
            return r;
        }
        dir = join(dir, *host);
    }
    // The loop checks only components it looked up; this also covers the starting directory and
    // any "..".
    if (!is_directory(dir)) {
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    r.dir = dir;
    // Compared in canonical form because dir may contain ".." or links.
    r.at_drive_root = canonical(dir) == canonical(*root);
    if (directories == parts.components.size()) {
        r.path = dir;
        r.exists = true;
        return r;
    }
    // Components cannot be empty here, as that case returned above.
    const std::string& last = parts.components.back();
    if (last == "." || last == "..") {
        r.name = last;
    } else if (const std::optional<std::string> host = find_in_directory(dir, last, lookup)) {
        r.name = *host;
    } else {
        // A missing last component is no error: the name is kept as typed, so a caller can create
        // the file, and exists becomes false.
        r.name = names::cp437_to_utf8(last);
    }
    r.path = join(dir, r.name);
    struct stat st;
    r.exists = ::lstat(r.path.c_str(), &st) == 0;
    return r;
}

Resolved resolve(const char* dos_path, Lookup lookup) {
    // A null path is treated as an empty one, which resolves to the working directory.
    return resolve_parts(names::split_path(dos_path ? dos_path : ""), false, lookup);
}

Resolved resolve_directory(const std::string& dos_dir, int drive_hint, Lookup lookup) {
    names::PathParts parts = names::split_path(dos_dir);
    // The hint applies only when the path has no drive letter; a negative hint ends up as the
    // current drive.
    if (parts.drive < 0) parts.drive = drive_hint;
    return resolve_parts(parts, true, lookup);
}

Error error_from_errno(int error_number) {
    switch (error_number) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOTEMPTY: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EROFS: return ERROR_WRITE_PROTECT;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case ENOSPC:
        case EFBIG: return ERROR_DISK_FULL;
        case EAGAIN: return ERROR_SHARING_VIOLATION;
        case EIO: return ERROR_GENERAL_FAILURE;
        case EPIPE: return ERROR_BROKEN_PIPE;
        // Permission failures such as EACCES and EPERM land here.
        default: return ERROR_ACCESS_DENIED;
    }
}

}  // namespace dos::host

namespace dos {

bool host_path(const char* path, char* out, uint32_t out_size) {
    check_break();
    const host::Resolved r = host::resolve(path);
    // The terminating NUL must fit as well: a 5-byte path needs out_size 6. On failure out is left
    // untouched. A path that does not exist yet still succeeds, since exists is not tested.
    if (r.error != ERROR_NONE || out_size == 0 || r.path.size() + 1 > out_size) return false;
    std::memcpy(out, r.path.c_str(), r.path.size() + 1);
    return true;
}

uint8_t current_drive() {
    check_break();
    return host::kCurrentDrive;
}

}  // namespace dos
