// collect_files, the node and string pools, and the directory tree.
#include "morva/tree.h"

#include <cstring>
#include <new>
#include <string>

#include "common/console.h"
#include "dos/clock.h"
#include "dos/devices.h"
#include "dos/search.h"
#include "morva/errors.h"
#include "morva/memory_blocks.h"
#include "morva/messages.h"
#include "morva/run_state.h"
#include "morva/settings.h"
#include "morva/spill.h"

namespace morva {
namespace {

inline constexpr uint32_t STRING_BLOCK_SIZE = 512;
inline constexpr uint32_t STRING_RESERVE = 80;

TreeState& tree() { return run_state().tree; }

// Leaves nodes_used at 0 in a fresh block, so current_node always has a node to point at once the
// first block is taken. The blocks already filled stay where they are, because the tree links
// point into them.
void take_node_block() {
    TreeState& state = tree();
    if (state.node_block_count == MAX_NODE_BLOCKS) fatal(ERR_TOO_MANY_FILES);
    uint32_t bytes = NODES_PER_BLOCK * sizeof(EntryNode);
    // The allocator counts in units of 16 bytes, so the size is rounded up: 33 bytes would ask for
    // 3 units, not 2.
    uint8_t* block = alloc_block_or_fail((bytes + 15) / 16);
    EntryNode* nodes = reinterpret_cast<EntryNode*>(block);
    // The block is raw memory; the nodes must be constructed in it before they are assigned to or
    // read.
    for (int i = 0; i < NODES_PER_BLOCK; ++i) new (&nodes[i]) EntryNode();
    state.found_in_block[state.node_block_count] = 0;
    state.node_blocks[state.node_block_count++] = nodes;
    state.nodes_used = 0;
}

// Does not use the node up: repeated calls return the same one until advance_pool moves on.
EntryNode* current_node() {
    const TreeState& state = tree();
    return &state.node_blocks[state.node_block_count - 1][state.nodes_used];
}

// Hands out the current node: a new block is taken as soon as the last node of a
// block has been handed out.
void advance_pool() {
    // Because the next block is taken early, handing out the last node of block MAX_NODE_BLOCKS
    // already ends the run with ERR_TOO_MANY_FILES.
    if (++tree().nodes_used == NODES_PER_BLOCK) take_node_block();
}

void take_string_block() {
    TreeState& state = tree();
    state.string_block = reinterpret_cast<char*>(alloc_block_or_fail(STRING_BLOCK_SIZE / 16));
    state.string_used = 0;
}

// Specifications are at most 79 characters, so after a copy that leaves at least
// 80 bytes the next string always fits.
const char* copy_string(const char* text, size_t length) {
    TreeState& state = tree();
    char* copy = state.string_block + state.string_used;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    state.string_used += static_cast<uint32_t>(length + 1);
    // With 432 bytes used, 80 are left and the block stays; with 433, 79 are left and a new one is
    // taken. The copy just made stays in the old block, so its pointer remains valid.
    if (STRING_BLOCK_SIZE - state.string_used < STRING_RESERVE) take_string_block();
    return copy;
}

EntryNode* new_entry_node(uint8_t attributes) {
    EntryNode* node = current_node();
    *node = EntryNode();
    node->attributes = attributes;
    dos::Date d;
    dos::Time t;
    read_clock(d, t);
    node->time = dos::pack_time(t.hours, t.minutes, t.seconds);
    node->date = dos::pack_date(d.year, d.month, d.day);
    advance_pool();
    return node;
}

// The first call must make the root, since walk_path starts at dirs[0]. Name, path and link to the
// parent are left to the caller.
DirNode* new_directory() {
    TreeState& state = tree();
    // dest_path has at most 79 characters, so it names at most 40 directories.
    DirNode* dir = &state.dirs[state.dir_count++];
    *dir = DirNode();
    dir->entry = new_entry_node(0x10);
    return dir;
}

// Keeps the children in ascending strcmp order, on which the early stop of the search in walk_path
// depends. Working on the link itself makes insertion at the head the same as in the middle.
void link_child(DirNode* parent, DirNode* child) {
    DirNode** link = &parent->first_child;
    while (*link && std::strcmp((*link)->entry->name, child->entry->name) < 0)
        link = &(*link)->entry->next_sibling;
    child->entry->next_sibling = *link;
    *link = child;
}

// Walks the path component by component; creates the missing ones when asked.
DirNode* walk_path(const char* path, bool create) {
    const char* start = path;
    if (*path == '\\') ++path;
    DirNode* current = &tree().dirs[0];
    while (*path) {
        const char* end = std::strchr(path, '\\');
        size_t length = end ? static_cast<size_t>(end - path) : std::strlen(path);
        // Zero-filled and copied to at most DIR_PATH_SIZE - 1 characters, so the component is
        // terminated even when it is cut.
        char component[DIR_PATH_SIZE] = {};
        std::memcpy(component, path, length < DIR_PATH_SIZE - 1 ? length : DIR_PATH_SIZE - 1);
        DirNode* child = current->first_child;
        while (child && std::strcmp(child->entry->name, component) < 0)
            child = child->entry->next_sibling;
        if (child && std::strcmp(child->entry->name, component) == 0) {
            current = child;
        } else {
            if (!create) return nullptr;
            DirNode* made = new_directory();
            std::strcpy(made->entry->name, component);
            // The stored path runs from the start through this component, without a leading
            // backslash. For "\A\B" at component B the length is 3 + 1 = 4, and 3 bytes, "A\B",
            // are copied. No terminator is written, so the rest of the fresh path must already be
            // zero.
            size_t path_length = static_cast<size_t>(path + length - start);
            if (*start == '\\') {
                std::memcpy(made->path, start + 1, path_length - 1);
            } else {
                std::memcpy(made->path, start, path_length);
            }
            // A file and a subdirectory of one directory may not share a name. This catches a file
            // that was there first; add_spec catches the opposite order.
            if (find_file(current, component)) fatal(ERR_NAME_CLASH, made->path);
            link_child(current, made);
            current = made;
        }
        path += length;
        if (*path == '\\') ++path;
    }
    return current;
}

void add_spec(const char* spec, const char* archive_path) {
    TreeState& state = tree();
    unsigned dir_length = 0;
    // The directory part keeps its final separator, so a found name can be appended directly:
    // "C:\X\*.C" gives length 5, "C:\X\".
    for (unsigned i = 0; spec[i]; ++i)
        if (spec[i] == ':' || spec[i] == '\\') dir_length = i + 1;
    const char* source_dir = state.last_source_dir;
    // Successive specifications from one directory share a single pooled string. The lengths are
    // compared too, so that "A\" is not taken for "A\B\".
    if (source_dir == nullptr || std::strlen(source_dir) != dir_length || std::strncmp(source_dir, spec, dir_length) != 0) {
        source_dir = copy_string(spec, dir_length);
        state.last_source_dir = source_dir;
    }
    // Made before the search, so the destination directories exist in the tree even when nothing
    // matches.
    DirNode* target = find_or_make_directory(archive_path);

    dos::FindData found;
    if (dos::find_first(spec, 0, found) != dos::ERROR_NONE) return;
    // A continue in this loop still evaluates the condition below, so it moves on to the next
    // found file.
    do {
        // A temporary archive (this run's, another's, or one left by a killed run)
        // is never a file to add, and takes no node.
        if (std::strcmp(found.name, TEMP_ARCHIVE_NAME) == 0) continue;
        // A host file named like a device (NUL.TXT, AUX.H, ...) would open as the
        // device: it is left out, and the run says so and ends as failed.
        if (dos::is_device_name(found.name)) {
            common::console_format(text::DEVICE_NOT_ADDED, (std::string(source_dir) + found.name).c_str());
            note_failed_entry();
            continue;
        }
        if (found.size_overflow) {
            char path[MAX_FILE_SPEC_LENGTH + 16];
            std::strcpy(path, source_dir);
            std::strcat(path, found.name);
            // The search is closed first because fatal does not come back here.
            dos::find_close(found);
            fatal(ERR_FILE_TOO_LARGE, path);
        }
        DirNode* clash = find_child_directory(target, found.name);
        if (clash) {
            dos::find_close(found);
            fatal(ERR_NAME_CLASH, clash->path);
        }
        // Counts files found, including duplicates dropped below. Directory nodes are not counted,
        // which lets no_file_found tell a tree of directories alone from one with files.
        ++state.found_in_block[state.node_block_count - 1];
        EntryNode* node = current_node();
        *node = EntryNode();
        node->attributes = found.attributes;
        node->time = found.time;
        node->date = found.date;
        node->size = found.size;
        std::memcpy(node->name, found.name, sizeof node->name);
        node->name[sizeof node->name - 1] = '\0';
        node->source_directory = source_dir;
        // Files are chained in the order found, not sorted like directories. The node joins the
        // chain before advance_pool; a duplicate is left unlinked and its node is reset for the
        // next file.
        if (!target->first_file) {
            target->first_file = target->last_file = node;
        } else if (find_file(target, node->name)) {
            continue;  // the first one found wins; the node is used for the next file
        } else {
            target->last_file->next_file = node;
            target->last_file = node;
        }
        advance_pool();
    } while (dos::find_next(found) == dos::ERROR_NONE);
}

// Every directory of dest_path becomes a subdirectory entry, whose name must be a
// DOS name: no empty component and none longer than 12 characters.
void check_destination(const char* path) {
    const char* p = path;
    if (*p == '\\') ++p;
    while (*p) {
        const char* end = std::strchr(p, '\\');
        size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // 12 is 8 + 1 + 3 characters. "A\\B" fails on its empty middle component, while one
        // trailing backslash, as in "A\", is accepted.
        if (length == 0 || length > 12) fatal(ERR_BAD_DESTINATION, path);
        p += length;
        if (*p == '\\') ++p;
    }
}

}  // namespace

// Both pools must be ready before the root is made, as it takes a node, and the root before
// add_spec walks the destination from it.
void collect_files(const RunSettings& settings) {
    check_destination(settings.dest_path);
    take_node_block();
    take_string_block();
    new_directory();  // the root
    if (settings.file_count == 0) {
        if (settings.match_all) add_spec("*.*", settings.dest_path);
        return;
    }
    for (uint32_t i = 0; i < settings.file_count; ++i)
        add_spec(settings.file_list[i], settings.dest_path);
}

// Also true before collect_files has taken the first block.
bool no_file_found() {
    const TreeState& state = tree();
    return state.node_block_count == 0 || state.found_in_block[0] == 0;
}

// An empty path or a lone backslash gives the root.
DirNode* find_or_make_directory(const char* path) { return walk_path(path, true); }
DirNode* find_directory(const char* path) { return walk_path(path, false); }

DirNode* find_child_directory(const DirNode* dir, const char* name) {
    for (DirNode* child = dir->first_child; child; child = child->entry->next_sibling)
        if (std::strcmp(child->entry->name, name) == 0) return child;
    return nullptr;
}

EntryNode* find_file(const DirNode* dir, const char* name) {
    for (EntryNode* file = dir->first_file; file; file = file->next_file)
        if (std::strcmp(file->name, name) == 0) return file;
    return nullptr;
}

// The tree has one pair of cursors, so starting another directory loses the position in the
// current one; finish next_child_entry and next_file before moving on.
void start_directory(DirNode* dir) {
    TreeState& state = tree();
    state.child_iter = dir->first_child;
    state.file_iter = dir->first_file;
}

void mark_written(DirNode* dir) { dir->entry->flags |= 1; }

// Goes through the directories in creation order, so a parent comes before its subdirectories. The
// index does not go back: a directory is returned at most once, and those marked by mark_written
// are passed over.
DirNode* next_unwritten_directory() {
    TreeState& state = tree();
    while (state.next_dir_index < state.dir_count) {
        DirNode* dir = &state.dirs[state.next_dir_index++];
        if (dir->entry->flags & 1) continue;
        start_directory(dir);
        return dir;
    }
    return nullptr;
}

EntryNode* next_child_entry() {
    TreeState& state = tree();
    if (!state.child_iter) return nullptr;
    EntryNode* entry = state.child_iter->entry;
    state.child_iter = entry->next_sibling;
    return entry;
}

// At the end the cursor stays null, so further calls keep returning nullptr.
EntryNode* next_file() {
    TreeState& state = tree();
    EntryNode* file = state.file_iter;
    if (file) state.file_iter = file->next_file;
    return file;
}

}  // namespace morva
