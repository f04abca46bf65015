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

// Forgets the pools and the table (their blocks are released with all others).
void tree_reset();

}  // namespace morva
