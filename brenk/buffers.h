// The buffers between the program and its files: the output buffer in front
// of the work file, and the input buffer in front of the file being
// compressed. Their sizes follow the free memory of the DOS layer, in steps of
// 2048 bytes up to 63488 bytes each, so DOS_MEMORY_KB changes them.
//
// The temporary buffer (LZW output held until the method is chosen) is sized
// here but kept by the coders; what outgrows it spills into the compression
// temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/files.h"

namespace brenk {

struct RunState;

struct BufferSizes {
    uint32_t output = 0;     // bytes
    uint32_t temporary = 0;
    uint32_t input = 0;
};

// The buffers of one run and where each stands. Its end gives the memory
// back to the layer.
struct Buffers {
    Buffers() = default;
    ~Buffers();
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;

    BufferSizes sizes;  // what allocate_buffers chose (all 0 before it ran)
    void* dictionary = nullptr;
    uint8_t* out = nullptr;
    uint32_t out_used = 0;

    uint8_t* in = nullptr;
    uint32_t in_fill = 0;
    uint32_t in_pos = 0;
    bool near_end = false;  // a refill returned fewer than 4096 bytes
    dos::Handle in_handle = 0;
    std::string in_path;
};

// Takes the dictionary table and the three buffers from the layer's memory.
// Not enough: fatal "Insufficient Memory".
void allocate_buffers(RunState& run);
// The sizes that a largest free block of this many paragraphs gives, after
// the dictionary table is taken; output 0 when it is too small.
BufferSizes buffer_sizes_for(uint32_t free_paragraphs);

// Output side: everything written to the new archive.
void out_write(RunState& run, const void* bytes, size_t count);
// Writes the waiting bytes to the work file; a short write is fatal "Disk full
// file: " with the work file's path.
void out_flush(RunState& run);
// The work file's position plus the bytes waiting in the buffer.
uint32_t out_position(RunState& run);
// Flushes, writes value (4 bytes, little-endian) at position, returns to the end.
void out_patch_u32(RunState& run, uint32_t position, uint32_t value);

// Input side: the file being compressed.
// Starts on a newly opened file: the buffer empty, near_end clear.
void input_begin(Buffers& buffers, dos::Handle file, const char* path);
// Moves min(max, bytes left in the buffer) bytes to dst, refilling the buffer
// with one read when it is empty; 0 at the end of the file.
size_t read_block(RunState& run, uint8_t* dst, size_t max);
// A second pass: reuses the buffer from its start when it holds the whole
// file (file_length bytes), else seeks the file to its start and empties it.
void input_rewind(RunState& run, uint32_t file_length);
// The file at its start, the buffer bypassed (the stored copy).
void input_seek_start(RunState& run);
// One read straight from the file; 0 at its end.
size_t read_input_direct(RunState& run, uint8_t* dst, size_t max);

}  // namespace brenk
