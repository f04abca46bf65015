// Directory search and volume labels on the host.
//
// find_first takes a snapshot of the matching entries (sorted by host name, "." and
// ".." first) and find_next hands them out one by one. A pattern without wildcards
// also finds a long host name spelled out in full, reported under its alias.
// The volume label of a drive is the text of the file .dos-volume-label in the
// drive's host root; the file itself never shows in a search.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "dos/clock.h"
#include "dos/host.h"
#include "dos/names.h"
#include "dos/search.h"
#include "dos/system.h"

namespace dos {
namespace {

struct Search {
    std::vector<FindData> results;
    size_t next = 0;
};

// Programs may abandon searches without ending them; only the newest are kept.
constexpr size_t kMaxSearches = 64;
std::map<uint32_t, Search> searches;
uint32_t last_search_id = 0;

int drive_index(uint8_t drive) { return drive == 0 ? host::kCurrentDrive : drive - 1; }

std::optional<std::string> label_file(int drive) {
    const std::optional<std::string> root = host::drive_root(drive);
    if (!root) return std::nullopt;
    return host::join(*root, host::kVolumeLabelFile);
}

// A label as DOS keeps it: up to 11 upper-case bytes; a name with a dot is read
// as an 8.3 name laid out in its 11-byte form.
std::string normalise_label(const std::string& text) {
    std::string label;
    if (text.find('.') != std::string::npos) {
        const names::Fcb fcb = names::to_fcb(text);
        label.assign(fcb.begin(), fcb.end());
    } else {
        label = names::upper(text.substr(0, 11));
    }
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label;
}

bool read_label(int drive, std::string& label, struct stat* st) {
    const std::optional<std::string> path = label_file(drive);
    if (!path) return false;
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[32];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (st != nullptr) ::fstat(fd, st);
    ::close(fd);
    if (n < 0) return false;
    label.assign(buffer, static_cast<size_t>(n));
    while (!label.empty() && (label.back() == '\n' || label.back() == '\r' || label.back() == ' ')) {
        label.pop_back();
    }
    if (label.size() > 11) label.resize(11);
    return !label.empty();
}

// The label in a search result: the first 8 bytes, a dot, the rest.
std::string label_display(const std::string& label) {
    if (label.size() <= 8) return label;
    std::string shown = label.substr(0, 8);
    shown.append(1, '.').append(label, 8);
    return shown;
}

names::Fcb label_fcb(const std::string& label) {
    names::Fcb fcb;
    fcb.fill(' ');
    std::memcpy(fcb.data(), label.data(), std::min<size_t>(label.size(), fcb.size()));
    return fcb;
}

void fill(FindData& out, const std::string& name, uint8_t attributes, const struct stat& st) {
    out.attributes = attributes;
    host_to_dos_time(st.st_mtime, out.date, out.time);
    const bool directory = (attributes & (ATTR_DIRECTORY | ATTR_VOLUME)) != 0;
    const uint64_t size = directory ? 0 : static_cast<uint64_t>(st.st_size);
    out.size_overflow = size > 0xFFFFFFFFu;
    out.size = out.size_overflow ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    std::memset(out.name, 0, sizeof out.name);
    std::memcpy(out.name, name.data(), std::min<size_t>(name.size(), sizeof out.name - 1));
}

// The one entry a name without wildcards finds: its exact host spelling; else, for
// a DOS name too long for 8.3, the one long host name it spells out in full; else
// the entry whose DOS name it is (for an explicit spelling only a host name that is
// its own DOS name, so "Notes.TXT" does not find "notes.txt"). A short host name
// that got an alias because another file took its DOS name is found by that alias.
const host::DirEntry* literal_match(const std::vector<host::DirEntry>& entries, const std::string& name) {
    const std::string exact = names::cp437_to_utf8(name);
    for (const host::DirEntry& entry : entries) {
        if (entry.host_name == exact) return &entry;
    }
    const bool explicit_spelling = names::is_explicit_spelling(name);
    const std::string upper = names::upper(name);
    if (!explicit_spelling && !names::is_valid_83(upper)) {
        const host::DirEntry* spelled_out = nullptr;
        bool twice = false;
        for (const host::DirEntry& entry : entries) {
            std::string dos;
            if (!names::utf8_to_cp437(entry.host_name, dos) || names::upper(dos) != upper ||
                !host::reached_by(entry, name, false)) {
                continue;
            }
            twice = spelled_out != nullptr;
            spelled_out = &entry;
        }
        if (spelled_out != nullptr) return twice ? nullptr : spelled_out;
    }
    const names::Fcb wanted = names::to_fcb(name);
    for (const host::DirEntry& entry : entries) {
        if (names::fcb_match(wanted, names::to_fcb(entry.dos_name)) &&
            (!explicit_spelling || host::keeps_dos_name(entry)) && host::reached_by(entry, name, true)) {
            return &entry;
        }
    }
    return nullptr;
}

Error start_search(std::vector<FindData> results, FindData& out) {
    if (results.empty()) return ERROR_FILE_NOT_FOUND;
    if (searches.size() >= kMaxSearches) searches.erase(searches.begin());
    const uint32_t id = ++last_search_id;
    out = results.front();
    out.search_id = id;
    Search& search = searches[id];
    search.results = std::move(results);
    search.next = 1;
    return ERROR_NONE;
}

}  // namespace

Error find_first(const char* spec, uint8_t attributes, FindData& out) {
    check_break();
    const std::string text = spec != nullptr ? spec : "";
    const size_t separator = text.find_last_of("\\/");
    std::string directory, pattern;
    if (separator != std::string::npos) {
        directory = text.substr(0, separator + 1);
        pattern = text.substr(separator + 1);
    } else if (text.size() >= 2 && text[1] == ':') {
        directory = text.substr(0, 2);
        pattern = text.substr(2);
    } else {
        pattern = text;
    }
    const host::Resolved dir = host::resolve_directory(directory);
    if (dir.error != ERROR_NONE) return dir.error;
    if (pattern.empty()) return ERROR_FILE_NOT_FOUND;
    const names::Fcb wanted = names::to_fcb(pattern);
    std::vector<FindData> results;

    if (attributes & ATTR_VOLUME) {
        std::string label;
        struct stat st {};
        if (read_label(dir.drive, label, &st) && names::fcb_match(wanted, label_fcb(label))) {
            FindData data;
            fill(data, label_display(label), ATTR_VOLUME, st);
            results.push_back(data);
        }
        return start_search(std::move(results), out);
    }

    const uint8_t allowed = attributes & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY);
    const auto consider = [&](const std::string& host_name, const std::string& dos_name, bool spelled_out) {
        if (!spelled_out && !names::fcb_match(wanted, names::to_fcb(dos_name))) return;
        const std::string path = host::join(dir.path, host_name);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return;
        const uint8_t entry_attributes = host::read_attributes(path, st);
        if ((entry_attributes & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY) & ~allowed) != 0) return;
        FindData data;
        fill(data, dos_name, entry_attributes, st);
        results.push_back(data);
    };
    if ((attributes & ATTR_DIRECTORY) && !dir.at_drive_root) {
        consider(".", ".", false);
        consider("..", "..", false);
    }
    const std::vector<host::DirEntry> entries = host::list_directory(dir.path);
    if (names::has_wildcards(pattern)) {
        for (const host::DirEntry& entry : entries) consider(entry.host_name, entry.dos_name, false);
    } else if (const host::DirEntry* named = literal_match(entries, pattern)) {
        consider(named->host_name, named->dos_name, true);
    }
    return start_search(std::move(results), out);
}

Error find_next(FindData& data) {
    check_break();
    const auto found = searches.find(data.search_id);
    if (found == searches.end()) return ERROR_NO_MORE_FILES;
    Search& search = found->second;
    if (search.next >= search.results.size()) {
        searches.erase(found);
        return ERROR_NO_MORE_FILES;
    }
    const uint32_t id = data.search_id;
    data = search.results[search.next++];
    data.search_id = id;
    return ERROR_NONE;
}

void find_close(FindData& data) {
    searches.erase(data.search_id);
    data.search_id = 0;
}

Result<bool> get_volume_label(uint8_t drive, char label[12]) {
    check_break();
    const int index = drive_index(drive);
    if (!host::drive_root(index)) return {false, ERROR_INVALID_DRIVE};
    std::string text;
    std::memset(label, 0, 12);
    if (!read_label(index, text, nullptr)) return {false, ERROR_NONE};
    std::memcpy(label, text.data(), text.size());
    return {true, ERROR_NONE};
}

Error delete_volume_label(uint8_t drive) {
    check_break();
    const std::optional<std::string> path = label_file(drive_index(drive));
    if (!path) return ERROR_INVALID_DRIVE;
    if (::unlink(path->c_str()) != 0) return host::error_from_errno(errno);
    return ERROR_NONE;
}

Error set_volume_label(uint8_t drive, const char* label) {
    check_break();
    const std::optional<std::string> path = label_file(drive_index(drive));
    if (!path) return ERROR_INVALID_DRIVE;
    const std::string text = normalise_label(label != nullptr ? label : "");
    if (text.empty()) return ERROR_ACCESS_DENIED;
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return host::error_from_errno(errno);
    int error_number = 0;
    const uint32_t done = host::write_all(fd, text.data(), static_cast<uint32_t>(text.size()), error_number);
    ::close(fd);
    return done == text.size() ? ERROR_NONE : ERROR_WRITE_PROTECT;
}

namespace host {

Error set_label_from_path(const char* path) {
    const names::PathParts parts = names::split_path(path != nullptr ? path : "");
    if (parts.components.empty()) return ERROR_ACCESS_DENIED;
    const uint8_t drive = static_cast<uint8_t>(parts.drive < 0 ? 0 : parts.drive + 1);
    return set_volume_label(drive, parts.components.back().c_str());
}

}  // namespace host
}  // namespace dos
