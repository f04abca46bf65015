// The output and input buffers and their sizes.
#include "brenk/buffers.h"

#include <cstring>
#include <string>

#include "brenk/console_out.h"
#include "brenk/temp_files.h"
#include "common/endian.h"
#include "dos/system.h"

namespace brenk {
namespace {

constexpr uint32_t PARAGRAPH = 16;
constexpr uint32_t DICTIONARY_PARAGRAPHS = 2048;  // the LZW code table, 32768 bytes
constexpr uint32_t STEP = 128;                     // 2048 bytes
// Compared after rounding down to whole steps. At 640 the split gives 2048 bytes of output and
// 4096 each for the other two buffers.
constexpr uint32_t SMALLEST = 640;                 // 10240 bytes
constexpr uint32_t LARGEST = 11904;                // three buffers of 63488 bytes
// A refill below this many bytes sets g_near_end, and so does the empty read at the end of the
// file.
constexpr uint32_t NEAR_END_READ = 4096;

BufferSizes g_sizes;
void* g_dictionary = nullptr;
uint8_t* g_out = nullptr;
uint32_t g_out_used = 0;

uint8_t* g_in = nullptr;
uint32_t g_in_fill = 0;
// Next unread byte in g_in. Equal to g_in_fill means the buffer is used up and read_block must
// refill.
uint32_t g_in_pos = 0;
bool g_near_end = false;
dos::Handle g_in_handle = 0;
std::string g_in_path;

[[noreturn]] void no_memory() { fatal("Insufficient Memory"); }

[[noreturn]] void read_failed() { fatal("Read error in file: ", g_in_path); }

void seek_input(uint32_t position) {
    if (!dos::seek_file(g_in_handle, static_cast<int32_t>(position), dos::SEEK_FROM_START).ok()) read_failed();
}

}  // namespace

BufferSizes buffer_sizes_for(uint32_t free_paragraphs) {
    // Rounding to a multiple of 128 leaves only 0, 128 or 256 as remainder of the division by 384
    // below.
    uint32_t p = free_paragraphs < 3 ? 0 : (free_paragraphs - 3) / STEP * STEP;
    if (p < SMALLEST) return {};
    if (p > LARGEST) p = LARGEST;
    // A third of p, rounded down to a whole step; the leftover steps go first to temporary, then
    // to input. For p = 1024, unit is 256 and the remainder 256, giving 256 + 384 + 384
    // paragraphs.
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

void allocate_buffers() {
    g_dictionary = dos::allocate_paragraphs(DICTIONARY_PARAGRAPHS);
    if (g_dictionary == nullptr) no_memory();
    // Measured only after the dictionary is taken, so the split covers just what remains.
    const BufferSizes sizes = buffer_sizes_for(dos::largest_free_paragraphs());
    if (sizes.output == 0) no_memory();
    g_out = static_cast<uint8_t*>(dos::allocate_paragraphs(sizes.output / PARAGRAPH));
    // The temporary buffer itself belongs to the coders; its room (and a
    // spare paragraph) is reserved here so the sizes add up as they always did.
    void* temporary = dos::allocate_paragraphs(sizes.temporary / PARAGRAPH + 1);
    g_in = static_cast<uint8_t*>(dos::allocate_paragraphs(sizes.input / PARAGRAPH));
    if (g_out == nullptr || temporary == nullptr || g_in == nullptr) no_memory();
    dos::free_paragraphs(temporary);
    g_sizes = sizes;
}

// Bytes still waiting in g_out are not written here, so out_flush has to come first. The pointers
// are cleared, which makes a second call harmless.
void release_buffers() {
    for (void* block : {g_dictionary, static_cast<void*>(g_out), static_cast<void*>(g_in)}) {
        if (block != nullptr) dos::free_paragraphs(block);
    }
    g_dictionary = nullptr;
    g_out = nullptr;
    g_in = nullptr;
    g_sizes = {};
}

BufferSizes buffer_sizes() { return g_sizes; }

// Needs allocate_buffers first: with an output size of 0 there would never be room and the loop
// would not end. A buffer filled exactly stays unwritten until the next byte or an explicit
// out_flush. With 2048 bytes of room and 2000 used, a write of 100 copies 48, flushes, then copies
// 52.
void out_write(const void* bytes, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        if (g_out_used == g_sizes.output) out_flush();
        const size_t room = g_sizes.output - g_out_used;
        const size_t n = count < room ? count : room;
        std::memcpy(g_out + g_out_used, p, n);
        g_out_used += static_cast<uint32_t>(n);
        p += n;
        count -= n;
    }
}

void out_flush() {
    if (g_out_used == 0) return;
    temp_file_write(g_work_file, g_out, g_out_used);
    g_out_used = 0;
}

uint32_t out_position() {
    return temp_file_seek(g_work_file, 0, dos::SEEK_FROM_CURRENT) + g_out_used;
}

void out_patch_u32(uint32_t position, uint32_t value) {
    // The bytes to patch may still be in the buffer, and end must be the true end of the output.
    out_flush();
    uint8_t bytes[4];
    common::store_le32(bytes, value);
    const uint32_t end = temp_file_seek(g_work_file, 0, dos::SEEK_FROM_CURRENT);
    temp_file_seek(g_work_file, static_cast<int32_t>(position), dos::SEEK_FROM_START);
    temp_file_write(g_work_file, bytes, sizeof bytes);
    temp_file_seek(g_work_file, static_cast<int32_t>(end), dos::SEEK_FROM_START);
}

// Does not seek, so the handle must already stand at the file's start.
void input_begin(dos::Handle file, const char* path) {
    g_in_handle = file;
    g_in_path = path;
    g_in_fill = 0;
    g_in_pos = 0;
    g_near_end = false;
}

size_t read_block(uint8_t* dst, size_t max) {
    if (g_in_pos == g_in_fill) {
        const dos::Result<uint32_t> got = dos::read_file(g_in_handle, g_in, g_sizes.input);
        if (!got.ok()) read_failed();
        if (got.value < NEAR_END_READ) g_near_end = true;
        // An empty read leaves the buffer as it was: when it held the whole
        // file, a second pass reuses it.
        if (got.value == 0) return 0;
        g_in_fill = got.value;
        g_in_pos = 0;
    }
    const uint32_t left = g_in_fill - g_in_pos;
    const uint32_t n = max < left ? static_cast<uint32_t>(max) : left;
    std::memcpy(dst, g_in + g_in_pos, n);
    g_in_pos += n;
    return n;
}

bool near_end() { return g_near_end; }

void input_rewind(uint32_t file_length) {
    // The fill equals the file's length only if one refill brought in everything. A 70000-byte
    // file read through 63488 bytes leaves 6512 in the buffer and needs the seek.
    if (g_sizes.input >= file_length && g_in_fill == file_length) {
        g_in_pos = 0;
        return;
    }
    seek_input(0);
    g_in_fill = 0;
    g_in_pos = 0;
}

void input_seek_start() {
    seek_input(0);
    g_in_fill = 0;
    g_in_pos = 0;
}

// Reads from wherever the file stands, which buffered refills have moved ahead, so
// input_seek_start comes first.
size_t read_input_direct(uint8_t* dst, size_t max) {
    const dos::Result<uint32_t> got = dos::read_file(g_in_handle, dst, static_cast<uint32_t>(max));
    if (!got.ok()) read_failed();
    return got.value;
}

}  // namespace brenk
