// expand_file_specs, the windows of the list and the final walk of move and
// incremental add.
#include "brenk/file_list.h"

#include <algorithm>
#include <cstring>

#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "brenk/temp_files.h"
#include "brenk/text_file.h"
#include "common/archive_names.h"
#include "dos/devices.h"
#include "dos/files.h"
#include "dos/search.h"

namespace brenk {
namespace {

constexpr uint32_t WINDOW_BYTES = LIST_WINDOW * sizeof(FileListEntry);  // 896
constexpr uint32_t LARGE_SIZE = 12800;
constexpr uint32_t HUGE_SIZE = 60416;

bool in_temp_file(const FileList& list) { return list.count > LIST_WINDOW; }

void take_slot(RunState& run) {
    if (run.files.slots.size() == MAX_PATH_SLOTS) fatal(run, text::TOO_MANY_PATHS);
    run.files.slots.emplace_back();
}

uint8_t current_slot(const FileList& list) { return static_cast<uint8_t>(list.slots.size() - 1); }

bool is_own_file(const RunState& run, const dos::FindData& found) {
    const FileList& list = run.files;
    const std::string name = found.name;
    if (name == run.options.archive_base_name || name == run.options.work_file_name) return true;
    char host[1024];
    const std::string path = list.slots.back() + name;
    if (!dos::host_path(path.c_str(), host, sizeof host)) return false;
    for (const char* own : {list.archive_host, list.work_host, list.fixed_work_host}) {
        if (own[0] != '\0' && std::strcmp(host, own) == 0) return true;
    }
    return false;
}

void add_to_list(RunState& run, const dos::FindData& found) {
    FileList& list = run.files;
    if (is_own_file(run, found)) return;
    if (run.options.archive_bit_mode && (found.attributes & dos::ATTR_ARCHIVE) == 0) return;
    // A host file named like a device (CON, NUL, AUX, ...) would open as the
    // device: its bytes would never be read.
    if (dos::is_device_name(found.name)) {
        warn(run, text::DEVICE_NOT_ADDED, list.slots.back() + found.name);
        return;
    }
    if (found.size_overflow) {
        warn(run, text::FILE_TOO_LARGE, list.slots.back() + found.name);
        return;
    }
    if (list.collected.size() == MAX_LIST_ENTRIES) fatal(run, text::TOO_MANY_FILES);
    FileListEntry entry{};
    std::memcpy(entry.name, found.name, strnlen(found.name, sizeof entry.name - 1));
    entry.flags = current_slot(list);
    if (found.size >= LARGE_SIZE) entry.flags |= LIST_LARGE;
    if (found.size >= HUGE_SIZE) entry.flags |= LIST_HUGE;
    list.collected.push_back(entry);
}

void add_matches(RunState& run, const std::string& spec) {
    dos::FindData found;
    if (dos::find_first(spec.c_str(), dos::ATTR_READ_ONLY, found) != dos::ERROR_NONE) {
        if (!run.options.relaxed_file_check) fatal(run, text::CANT_FIND, spec);
        notice(text::WARNING_CANT_FIND, spec);
        return;
    }
    std::string& slot = run.files.slots.back();
    if (slot.empty()) slot = spec.substr(0, common::directory_part_length(spec.c_str(), "/:"));
    do {
        add_to_list(run, found);
    } while (dos::find_next(found) == dos::ERROR_NONE);
}

void read_list_file(RunState& run, const std::string& name) {
    TextFile file;
    if (!file.load(run, name)) {
        if (!run.options.relaxed_file_check) fatal(run, text::CANT_OPEN_LIST, name);
        notice(text::WARNING_CANT_FIND, name);
        return;
    }
    bool fresh = true;
    std::string line;
    while (file.next_line(line)) {
        if (!line.empty() && line[0] == '@') {
            if (!fresh) take_slot(run);
            run.files.slots.back() = add_slash(to_slashes(line.substr(1)));
            continue;
        }
        line = to_slashes(line);
        if (line.empty()) continue;
        if (line.find_first_of("/:") != std::string::npos) {
            fatal(run, line, text::PATH_IN_LIST_FILE);
        }
        fresh = false;
        add_matches(run, run.files.slots.back() + line);
    }
}

void window_io_failed(RunState& run) { fatal(run, text::READ_ERROR, run.temp.list.path()); }

void load_window(RunState& run, uint32_t index) {
    FileList& list = run.files;
    temp_file_seek(run, run.temp.list, static_cast<int32_t>(index * WINDOW_BYTES), dos::SEEK_FROM_START);
    const dos::Result<uint32_t> got = dos::read_file(run.temp.list.handle(), list.window, WINDOW_BYTES);
    if (!got.ok() || got.value != WINDOW_BYTES) window_io_failed(run);
    list.window_index = index;
    list.window_pos = 0;
}

// The window goes back to its place, with the marks the add loop made in it.
void store_window(RunState& run) {
    FileList& list = run.files;
    temp_file_seek(run, run.temp.list, static_cast<int32_t>(list.window_index * WINDOW_BYTES), dos::SEEK_FROM_START);
    temp_file_write(run, run.temp.list, list.window, WINDOW_BYTES);
}

// A file that went into the archive under `path` and is to be deleted; `host`
// is the host file that name stood for then.
struct MovedFile {
    std::string path;
    std::string host;
    bool failed;
};

std::string host_file(const std::string& path) {
    char host[1024];
    return dos::host_path(path.c_str(), host, sizeof host) ? std::string(host) : std::string();
}

// The alias of a long host name (NAME~N.EXT) is numbered among the names of
// its directory, so deleting one file can hand its alias to another that was
// never archived. The files go from the last to the first, which leaves the
// numbers of those still to go as they were, and each only while its name
// still stands for the host file that was archived; a warning names the rest,
// in list order.
void delete_moved_files(RunState& run, std::vector<MovedFile>& moved) {
    for (auto file = moved.rbegin(); file != moved.rend(); ++file) {
        file->failed = file->host.empty() || host_file(file->path) != file->host ||
                       dos::delete_file(file->path.c_str()) != dos::ERROR_NONE;
    }
    for (const MovedFile& file : moved) {
        if (file.failed) warn(run, text::CANT_DELETE, file.path);
    }
}

}  // namespace

void expand_file_specs(RunState& run, const std::vector<std::string>& specs) {
    FileList& list = run.files;
    if (!dos::host_path(run.options.archive_name.c_str(), list.archive_host, sizeof list.archive_host)) {
        list.archive_host[0] = 0;
    }
    const std::string fixed_work = work_archive_path(run.options);
    if (!dos::host_path(fixed_work.c_str(), list.fixed_work_host, sizeof list.fixed_work_host)) {
        list.fixed_work_host[0] = 0;
    }
    const std::string work = run.temp.work.path();
    if (work.empty() || !dos::host_path(work.c_str(), list.work_host, sizeof list.work_host)) list.work_host[0] = 0;

    for (const std::string& argument : specs) {
        const std::string spec = to_slashes(argument);
        // Names of one directory, one after another (what a shell makes of one
        // pattern), share a path slot: the slots limit directories, not names.
        const bool list_file = !spec.empty() && spec[0] == '@';
        const std::string directory = spec.substr(0, common::directory_part_length(spec.c_str(), "/:"));
        const bool shares_slot =
            !list_file && !list.slots.empty() && list.slot_from_argument && list.slots.back() == directory;
        if (!shares_slot) take_slot(run);
        list.slot_from_argument = !list_file;
        if (list_file) {
            read_list_file(run, spec.substr(1));
        } else {
            add_matches(run, spec);
        }
    }
    if (list.collected.empty()) fatal(run, text::NO_FILES_FOUND);
    // Equal names end up side by side, the one found first in front.
    std::stable_sort(list.collected.begin(), list.collected.end(),
                     [](const FileListEntry& a, const FileListEntry& b) { return std::memcmp(a.name, b.name, 12) < 0; });
    list.count = static_cast<uint32_t>(list.collected.size());
    list.collected.resize((list.count + LIST_WINDOW - 1) / LIST_WINDOW * LIST_WINDOW, FileListEntry{});
    std::memcpy(list.window, list.collected.data(), WINDOW_BYTES);
    list.window_index = 0;
    list.window_pos = 0;
    list.previous[0] = 0;
    if (in_temp_file(list)) {
        create_temp(run, run.temp.list);
        temp_file_write(run, run.temp.list, list.collected.data(), list.collected.size() * sizeof(FileListEntry));
    }
    list.collected = {};
}

FileListEntry* next_list_entry(RunState& run) {
    FileList& list = run.files;
    if (list.window_pos == LIST_WINDOW) {
        if (in_temp_file(list)) {
            store_window(run);
            load_window(run, list.window_index + 1);
        } else {
            list.window_pos = 0;
        }
    }
    FileListEntry* entry = &list.window[list.window_pos++];
    if (std::strcmp(entry->name, list.previous) == 0) {
        mark_done(*entry);
        return nullptr;
    }
    std::memcpy(list.previous, entry->name, sizeof list.previous);
    return entry;
}

void mark_done(FileListEntry& entry) { entry.name[0] = 0; }

std::string entry_path(const FileList& list, const FileListEntry& entry) {
    const uint32_t slot = entry.flags & LIST_PATH_MASK;
    return (slot < list.slots.size() ? list.slots[slot] : std::string()) + entry.name;
}

void finish_moved_files(RunState& run) {
    FileList& list = run.files;
    list.previous[0] = 0;
    if (in_temp_file(list)) {
        store_window(run);
        load_window(run, 0);
    } else {
        list.window_pos = 0;
    }
    std::vector<MovedFile> moved;
    for (uint32_t i = 0; i < list.count; ++i) {
        const FileListEntry* entry = next_list_entry(run);
        if (entry == nullptr || entry->name[0] == 0) continue;
        const std::string path = entry_path(list, *entry);
        if (run.options.move_files) moved.push_back(MovedFile{path, host_file(path), false});
        if (run.options.archive_bit_mode) {
            const dos::Result<uint8_t> attributes = dos::get_attributes(path.c_str());
            if (!attributes.ok() ||
                dos::set_attributes(path.c_str(), attributes.value & ~dos::ATTR_ARCHIVE) != dos::ERROR_NONE) {
                warn(run, text::CANT_CLEAR_ARCHIVE_BIT, path);
            }
        }
    }
    delete_moved_files(run, moved);
}

}  // namespace brenk
