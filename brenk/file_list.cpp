// expand_file_specs, the windows of the list and the final walk of move and
// incremental add.
#include "brenk/file_list.h"

#include <algorithm>
#include <cstring>

#include "brenk/console_out.h"
#include "brenk/run_options.h"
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

std::vector<std::string> g_slots;  // the path table: one prefix per slot in use
bool g_slot_from_argument = false;  // the last slot was taken for a name argument
uint32_t g_count = 0;
// The list while it is built; afterwards only the window in memory counts.
std::vector<FileListEntry> g_collected;
FileListEntry g_window[LIST_WINDOW];
uint32_t g_window_index = 0;  // which window of the list is in memory
uint32_t g_window_pos = 0;    // next entry of the window
char g_previous[13] = {};
// The archive and its work file as host files, so that neither is taken under
// another name (an 8.3 alias of a long name).
char g_archive_host[1024] = {};
char g_work_host[1024] = {};
char g_fixed_work_host[1024] = {};

bool in_temp_file() { return g_count > LIST_WINDOW; }

void take_slot() {
    if (g_slots.size() == MAX_PATH_SLOTS) fatal("Too Many Paths.");
    g_slots.emplace_back();
}

uint8_t current_slot() { return static_cast<uint8_t>(g_slots.size() - 1); }

bool is_own_file(const dos::FindData& found) {
    const std::string name = found.name;
    if (name == g_options.archive_base_name || name == g_options.work_file_name) return true;
    char host[1024];
    const std::string path = g_slots.back() + name;
    if (!dos::host_path(path.c_str(), host, sizeof host)) return false;
    for (const char* own : {g_archive_host, g_work_host, g_fixed_work_host}) {
        if (own[0] != '\0' && std::strcmp(host, own) == 0) return true;
    }
    return false;
}

void add_to_list(const dos::FindData& found) {
    if (is_own_file(found)) return;
    if (g_options.archive_bit_mode && (found.attributes & dos::ATTR_ARCHIVE) == 0) return;
    // A host file named like a device (CON, NUL, AUX, ...) would open as the
    // device: its bytes would never be read.
    if (dos::is_device_name(found.name)) {
        warn("Device name, not added: ", g_slots.back() + found.name);
        return;
    }
    if (found.size_overflow) {
        warn("File too large (4 GB or more): ", g_slots.back() + found.name);
        return;
    }
    if (g_collected.size() == MAX_LIST_ENTRIES) fatal("Too many files.");
    FileListEntry entry{};
    std::memcpy(entry.name, found.name, strnlen(found.name, sizeof entry.name - 1));
    entry.flags = current_slot();
    if (found.size >= LARGE_SIZE) entry.flags |= LIST_LARGE;
    if (found.size >= HUGE_SIZE) entry.flags |= LIST_HUGE;
    g_collected.push_back(entry);
}

void add_matches(const std::string& spec) {
    dos::FindData found;
    if (dos::find_first(spec.c_str(), dos::ATTR_READ_ONLY, found) != dos::ERROR_NONE) {
        if (!g_options.relaxed_file_check) fatal("Can't find: ", spec);
        notice(" Warning!  Can't find: ", spec);
        return;
    }
    if (g_slots.back().empty()) g_slots.back() = spec.substr(0, common::directory_part_length(spec.c_str(), "/:"));
    do {
        add_to_list(found);
    } while (dos::find_next(found) == dos::ERROR_NONE);
}

void read_list_file(const std::string& name) {
    TextFile file;
    if (!file.load(name)) {
        if (!g_options.relaxed_file_check) fatal("Can't open list file: ", name);
        notice(" Warning!  Can't find: ", name);
        return;
    }
    bool fresh = true;
    std::string line;
    while (file.next_line(line)) {
        if (!line.empty() && line[0] == '@') {
            if (!fresh) take_slot();
            g_slots.back() = add_slash(to_slashes(line.substr(1)));
            continue;
        }
        line = to_slashes(line);
        if (line.empty()) continue;
        if (line.find_first_of("/:") != std::string::npos) fatal(line, " - drive/path not allowed in list file name!");
        fresh = false;
        add_matches(g_slots.back() + line);
    }
}

void window_io_failed() { fatal("Read error in file: ", g_list_temp.path); }

void load_window(uint32_t index) {
    temp_file_seek(g_list_temp, static_cast<int32_t>(index * WINDOW_BYTES), dos::SEEK_FROM_START);
    const dos::Result<uint32_t> got = dos::read_file(g_list_temp.handle, g_window, WINDOW_BYTES);
    if (!got.ok() || got.value != WINDOW_BYTES) window_io_failed();
    g_window_index = index;
    g_window_pos = 0;
}

// The window goes back to its place, with the marks the add loop made in it.
void store_window() {
    temp_file_seek(g_list_temp, static_cast<int32_t>(g_window_index * WINDOW_BYTES), dos::SEEK_FROM_START);
    temp_file_write(g_list_temp, g_window, WINDOW_BYTES);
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
void delete_moved_files(std::vector<MovedFile>& moved) {
    for (auto file = moved.rbegin(); file != moved.rend(); ++file) {
        file->failed = file->host.empty() || host_file(file->path) != file->host ||
                       dos::delete_file(file->path.c_str()) != dos::ERROR_NONE;
    }
    for (const MovedFile& file : moved) {
        if (file.failed) warn("Can't delete: ", file.path);
    }
}

}  // namespace

void expand_file_specs(const std::vector<std::string>& specs) {
    g_slots.clear();
    g_slot_from_argument = false;
    g_collected.clear();
    if (!dos::host_path(g_options.archive_name.c_str(), g_archive_host, sizeof g_archive_host)) g_archive_host[0] = 0;
    const std::string fixed_work = work_archive_path();
    if (!dos::host_path(fixed_work.c_str(), g_fixed_work_host, sizeof g_fixed_work_host)) g_fixed_work_host[0] = 0;
    if (g_work_file.path.empty() || !dos::host_path(g_work_file.path.c_str(), g_work_host, sizeof g_work_host)) {
        g_work_host[0] = 0;
    }

    for (const std::string& argument : specs) {
        const std::string spec = to_slashes(argument);
        // Names of one directory, one after another (what a shell makes of one
        // pattern), share a path slot: the slots limit directories, not names.
        const bool list_file = !spec.empty() && spec[0] == '@';
        const std::string directory = spec.substr(0, common::directory_part_length(spec.c_str(), "/:"));
        const bool shares_slot =
            !list_file && !g_slots.empty() && g_slot_from_argument && g_slots.back() == directory;
        if (!shares_slot) take_slot();
        g_slot_from_argument = !list_file;
        if (list_file) {
            read_list_file(spec.substr(1));
        } else {
            add_matches(spec);
        }
    }
    if (g_collected.empty()) fatal("No file(s) found.");
    // Equal names end up side by side, the one found first in front.
    std::stable_sort(g_collected.begin(), g_collected.end(), [](const FileListEntry& a, const FileListEntry& b) {
        return std::memcmp(a.name, b.name, 12) < 0;
    });
    g_count = static_cast<uint32_t>(g_collected.size());
    g_collected.resize((g_count + LIST_WINDOW - 1) / LIST_WINDOW * LIST_WINDOW, FileListEntry{});
    std::memcpy(g_window, g_collected.data(), WINDOW_BYTES);
    g_window_index = 0;
    g_window_pos = 0;
    g_previous[0] = 0;
    if (in_temp_file()) {
        create_temp(g_list_temp);
        temp_file_write(g_list_temp, g_collected.data(), g_collected.size() * sizeof(FileListEntry));
    }
    g_collected = {};
}

uint32_t list_count() { return g_count; }

FileListEntry* next_list_entry() {
    if (g_window_pos == LIST_WINDOW) {
        if (in_temp_file()) {
            store_window();
            load_window(g_window_index + 1);
        } else {
            g_window_pos = 0;
        }
    }
    FileListEntry* entry = &g_window[g_window_pos++];
    if (std::strcmp(entry->name, g_previous) == 0) {
        mark_done(*entry);
        return nullptr;
    }
    std::memcpy(g_previous, entry->name, sizeof g_previous);
    return entry;
}

void mark_done(FileListEntry& entry) { entry.name[0] = 0; }

std::string entry_path(const FileListEntry& entry) {
    const uint32_t slot = entry.flags & LIST_PATH_MASK;
    return (slot < g_slots.size() ? g_slots[slot] : std::string()) + entry.name;
}

void finish_moved_files() {
    g_previous[0] = 0;
    if (in_temp_file()) {
        store_window();
        load_window(0);
    } else {
        g_window_pos = 0;
    }
    std::vector<MovedFile> moved;
    for (uint32_t i = 0; i < g_count; ++i) {
        const FileListEntry* entry = next_list_entry();
        if (entry == nullptr || entry->name[0] == 0) continue;
        const std::string path = entry_path(*entry);
        if (g_options.move_files) moved.push_back(MovedFile{path, host_file(path), false});
        if (g_options.archive_bit_mode) {
            const dos::Result<uint8_t> attributes = dos::get_attributes(path.c_str());
            if (!attributes.ok() ||
                dos::set_attributes(path.c_str(), attributes.value & ~dos::ATTR_ARCHIVE) != dos::ERROR_NONE) {
                warn("Can't clear the archive attribute: ", path);
            }
        }
    }
    delete_moved_files(moved);
}

}  // namespace brenk
