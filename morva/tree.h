// The in-memory tree of archive directories that the files to add are collected in.
//
// Entry nodes come from a pool of at most 10 blocks of 65 nodes (the 650th node of
// a run ends it with "Too many files!"); directories from a table of 50. Children
// of a directory stay in ascending name order, its files in the order found.
#pragma once

#include <cstdint>

#include "morva/settings.h"

namespace morva {

struct DirNode;

inline constexpr int NODES_PER_BLOCK = 65;
inline constexpr int MAX_NODE_BLOCKS = 10;
inline constexpr int MAX_DIRECTORIES = 50;
inline constexpr int DIR_PATH_SIZE = 80;

struct EntryNode {
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    char name[13] = {};
    const char* source_directory = nullptr;
    EntryNode* next_file = nullptr;     // files: the next file of the same directory
    DirNode* next_sibling = nullptr;    // a directory's own node: its next sibling
    uint8_t flags = 0;                  // bit 0: directory written
};

struct DirNode {
    char path[DIR_PATH_SIZE] = {};
    EntryNode* entry = nullptr;
    EntryNode* first_file = nullptr;
    EntryNode* last_file = nullptr;
    DirNode* first_child = nullptr;
};

// A run's tree: the node and string pools in their blocks, the directory table
// and the iteration over it.
struct TreeState {
    EntryNode* node_blocks[MAX_NODE_BLOCKS] = {};
    uint16_t found_in_block[MAX_NODE_BLOCKS] = {};
    int node_block_count = 0;
    int nodes_used = 0;  // in the current block
    char* string_block = nullptr;
    uint32_t string_used = 0;
    DirNode dirs[MAX_DIRECTORIES];
    int dir_count = 0;
    int next_dir_index = 0;
    DirNode* child_iter = nullptr;
    EntryNode* file_iter = nullptr;
    // The directory part of the last file specification, kept once for every
    // specification of that directory (the shell's expansion of one pattern).
    const char* last_source_dir = nullptr;
};

// Collects the files to add into the run's tree (once per run).
void collect_files(const RunSettings& settings);
bool no_file_found();

DirNode* find_or_make_directory(const char* path);
DirNode* find_directory(const char* path);
DirNode* find_child_directory(const DirNode* dir, const char* name);
EntryNode* find_file(const DirNode* dir, const char* name);

void start_directory(DirNode* dir);
void mark_written(DirNode* dir);
DirNode* next_unwritten_directory();
EntryNode* next_child_entry();
EntryNode* next_file();

}  // namespace morva
