// The output and input buffers and their sizes.
#include "brenk/buffers.h"

#include <cstring>
#include <string>

#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "brenk/temp_files.h"
#include "common/endian.h"
#include "dos/system.h"

namespace brenk {
namespace {

// Sizes and holds the memory between the program and its files. allocate_buffers must run before
// any transfer, as the other functions rely on the sizes and blocks it stores. Output gathers in
// one buffer and reaches the work file when room runs out or on a flush; positions and patches
// take the waiting bytes into account. Input starts with input_begin, is served piecewise by
// read_block, and can be restarted for a second pass, buffered or direct. Failed input reads and
// seeks end the run with the path given to input_begin.
constexpr uint32_t PARAGRAPH = 16;
constexpr uint32_t DICTIONARY_PARAGRAPHS = 2048;  // the LZW code table, 32768 bytes
constexpr uint32_t STEP = 128;                     // 2048 bytes
constexpr uint32_t SMALLEST = 640;                 // 10240 bytes
constexpr uint32_t LARGEST = 11904;                // three buffers of 63488 bytes
constexpr uint32_t NEAR_END_READ = 4096;

[[noreturn]] void no_memory(RunState& run) { fatal(run, text::NO_MEMORY); }

[[noreturn]] void read_failed(RunState& run) { fatal(run, text::READ_ERROR, run.buffers.in_path); }

void seek_input(RunState& run, uint32_t position) {
    if (!dos::seek_file(run.buffers.in_handle, static_cast<int32_t>(position), dos::SEEK_FROM_START).ok()) {
        read_failed(run);
    }
}

}  // namespace

BufferSizes buffer_sizes_for(uint32_t free_paragraphs) {
    // Values below 3 are caught first because the unsigned subtraction would wrap. 1000 free
    // paragraphs give 997, rounded down to 896.
    uint32_t p = free_paragraphs < 3 ? 0 : (free_paragraphs - 3) / STEP * STEP;
    // The smallest accepted value, 640, gives 2048 bytes of output and 4096 each for the other
    // two. Below it all sizes are 0, which allocate_buffers takes as too little memory.
    if (p < SMALLEST) return {};
    if (p > LARGEST) p = LARGEST;
    // 384 is three steps, one for each buffer. For 896 the unit is 256 and 128 are left over,
    // which go to the temporary buffer: 4096, 6144 and 4096 bytes. A remainder of 256 is shared by
    // temporary and input.
    const uint32_t unit = p / 384 * STEP;
    uint32_t temporary = unit;
    uint32_t input = unit;
    if (p % 384 == 128) temporary += STEP;
    if (p % 384 == 256) {
        temporary += STEP;
        input += STEP;
    }
    return {unit * PARAGRAPH, temporary * PARAGRAPH, input * PARAGRAPH};
}

void allocate_buffers(RunState& run) {
    Buffers& b = run.buffers;
    // Taken first, so that the largest free block measured next no longer includes it.
    b.dictionary = dos::allocate_paragraphs(DICTIONARY_PARAGRAPHS);
    if (b.dictionary == nullptr) no_memory(run);
    const BufferSizes sizes = buffer_sizes_for(dos::largest_free_paragraphs());
    if (sizes.output == 0) no_memory(run);
    b.out = static_cast<uint8_t*>(dos::allocate_paragraphs(sizes.output / PARAGRAPH));
    // The temporary buffer itself belongs to the coders; its room (and a
    // spare paragraph) is reserved here so the sizes add up as they always did.
    void* temporary = dos::allocate_paragraphs(sizes.temporary / PARAGRAPH + 1);
    b.in = static_cast<uint8_t*>(dos::allocate_paragraphs(sizes.input / PARAGRAPH));
    if (b.out == nullptr || temporary == nullptr || b.in == nullptr) no_memory(run);
    // Given back only after the input buffer is taken, which proves that all three fit at the same
    // time.
    dos::free_paragraphs(temporary);
    b.sizes = sizes;
}

Buffers::~Buffers() {
    for (void* block : {dictionary, static_cast<void*>(out), static_cast<void*>(in)}) {
        // Blocks never obtained are still null and are passed over.
        if (block != nullptr) dos::free_paragraphs(block);
    }
}

void out_write(RunState& run, const void* bytes, size_t count) {
    Buffers& b = run.buffers;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        // The flush comes before the next byte, not when the buffer fills, so a full buffer can
        // still be waiting after the last write. With 4096 bytes of room, writing 6000 flushes
        // 4096 and leaves 1904.
        if (b.out_used == b.sizes.output) out_flush(run);
        const size_t room = b.sizes.output - b.out_used;
        const size_t n = count < room ? count : room;
        std::memcpy(b.out + b.out_used, p, n);
        b.out_used += static_cast<uint32_t>(n);
        p += n;
        count -= n;
    }
}

void out_flush(RunState& run) {
    Buffers& b = run.buffers;
    if (b.out_used == 0) return;
    temp_file_write(run, run.temp.work, b.out, b.out_used);
    b.out_used = 0;
}

uint32_t out_position(RunState& run) {
    return temp_file_seek(run, run.temp.work, 0, dos::SEEK_FROM_CURRENT) + run.buffers.out_used;
}

void out_patch_u32(RunState& run, uint32_t position, uint32_t value) {
    // The bytes to patch may still be in the buffer; they must reach the file first, or a later
    // flush would write the old value over the patch.
    out_flush(run);
    uint8_t bytes[4];
    common::store_le32(bytes, value);
    TempFile& work = run.temp.work;
    const uint32_t end = temp_file_seek(run, work, 0, dos::SEEK_FROM_CURRENT);
    temp_file_seek(run, work, static_cast<int32_t>(position), dos::SEEK_FROM_START);
    temp_file_write(run, work, bytes, sizeof bytes);
    // Later flushes write at the file pointer, so it must return to the end or they would
    // overwrite earlier entries.
    temp_file_seek(run, work, static_cast<int32_t>(end), dos::SEEK_FROM_START);
}

void input_begin(Buffers& buffers, dos::Handle file, const char* path) {
    buffers.in_handle = file;
    buffers.in_path = path;
    // Equal fill and position mean an empty buffer, so nothing of the previous file is handed out.
    buffers.in_fill = 0;
    buffers.in_pos = 0;
    buffers.near_end = false;
}

size_t read_block(RunState& run, uint8_t* dst, size_t max) {
    Buffers& b = run.buffers;
    if (b.in_pos == b.in_fill) {
        const dos::Result<uint32_t> got = dos::read_file(b.in_handle, b.in, b.sizes.input);
        if (!got.ok()) read_failed(run);
        // An empty read sets this too, and it stays set when the input is rewound.
        if (got.value < NEAR_END_READ) b.near_end = true;
        // An empty read leaves the buffer as it was: when it held the whole
        // file, a second pass reuses it.
        if (got.value == 0) return 0;
        b.in_fill = got.value;
        b.in_pos = 0;
    }
    // One call never spans a refill: asked for 500 with 100 left it returns 100, so a short count
    // does not mean the end of the file.
    const uint32_t left = b.in_fill - b.in_pos;
    const uint32_t n = max < left ? static_cast<uint32_t>(max) : left;
    std::memcpy(dst, b.in + b.in_pos, n);
    b.in_pos += n;
    return n;
}

void input_rewind(RunState& run, uint32_t file_length) {
    Buffers& b = run.buffers;
    // With a 4096-byte buffer, a file of 3000 is still held whole and is reused. A file of 5000
    // ends with a fill of 904, so it must be read again.
    if (b.sizes.input >= file_length && b.in_fill == file_length) {
        b.in_pos = 0;
        return;
    }
    seek_input(run, 0);
    b.in_fill = 0;
    b.in_pos = 0;
}

void input_seek_start(RunState& run) {
    seek_input(run, 0);
    // Emptied because direct reads move the file pointer without touching the buffer, whose
    // contents would no longer match it.
    run.buffers.in_fill = 0;
    run.buffers.in_pos = 0;
}

size_t read_input_direct(RunState& run, uint8_t* dst, size_t max) {
    const dos::Result<uint32_t> got = dos::read_file(run.buffers.in_handle, dst, static_cast<uint32_t>(max));
    if (!got.ok()) read_failed(run);
    return got.value;
}

}  // namespace brenk
