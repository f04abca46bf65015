// What a process remembers of the host directories it works in.
//
// DOS names are worked out from the set of host names of a directory, so without
// a memory a name would move to another file as files come and go: deleting
// "longname1.txt" would hand its alias LONGNA~1.TXT to "longname2.txt". The layer
// keeps, for the whole process, every DOS name it has handed out in a directory
// and the files it has made there with the spelling each was made under, so that
// a name taken early in a run names the same host file to its end, and two
// spellings of one name that a run makes stay two files.
//
// A directory is known by its device, inode and birth time, so a directory that
// is removed and made anew (and may get the same inode) starts with no memory.
#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <tuple>

#include "dos/host.h"
#include "dos/names.h"

namespace dos::host {
namespace {

using DirectoryKey = std::tuple<uint64_t, uint64_t, int64_t, uint32_t>;

std::map<DirectoryKey, DirectoryMemory> memories;

bool key_of(const std::string& dir, DirectoryKey& key) {
    struct statx sx {};
    if (::statx(AT_FDCWD, dir.c_str(), 0, STATX_INO | STATX_BTIME, &sx) != 0) return false;
    const uint64_t device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    const bool born = (sx.stx_mask & STATX_BTIME) != 0;
    key = {device, sx.stx_ino, born ? sx.stx_btime.tv_sec : 0, born ? sx.stx_btime.tv_nsec : 0};
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

DirectoryMemory* directory_memory(const std::string& dir) {
    DirectoryKey key;
    if (!key_of(dir.empty() ? "." : dir, key)) return nullptr;
    return &memories[key];
}

void remember_made(const std::string& dir, const std::string& name, const std::string& spelling) {
    if (DirectoryMemory* memory = directory_memory(dir)) memory->made_as[name] = spelling;
}

void forget_made(const std::string& dir, const std::string& name) {
    if (DirectoryMemory* memory = directory_memory(dir)) memory->made_as.erase(name);
}

bool reached_by(const DirEntry& entry, const std::string& asked, bool by_dos_name) {
    if (!entry.made_as || *entry.made_as == asked) return true;
    if (!by_dos_name || names::is_explicit_spelling(asked)) return false;
    if (!names::is_explicit_spelling(*entry.made_as)) return true;
    // Made under a spelling of its own: its alias names it, its letters in upper
    // case do not (they are another spelling that may be made beside it).
    std::string dos;
    return !(names::utf8_to_cp437(entry.host_name, dos) && names::upper(dos) == entry.dos_name);
}

bool taken_by_other_spelling(const std::string& dir, const std::string& spelling) {
    const DirectoryMemory* memory = directory_memory(dir);
    if (memory == nullptr || memory->made_as.empty()) return false;
    struct stat target;
    if (::lstat(join(dir, names::cp437_to_utf8(spelling)).c_str(), &target) != 0) return false;
    const std::string folded = names::upper(spelling);
    for (const auto& [name, made_as] : memory->made_as) {
        if (made_as == spelling) continue;
        std::string dos;
        if (!names::utf8_to_cp437(name, dos) || names::upper(dos) != folded) continue;
        struct stat st;
        if (::lstat(join(dir, name).c_str(), &st) == 0 && same_file(st, target)) return true;
    }
    return false;
}

}  // namespace dos::host
