// The coders of BRENK and the one entry point the program calls per file.
//
// compress_file reads one open file through the program's input buffer, tries
// storing, packing, squeezing and crunching (or squashing) and writes the
// entry that comes out smallest: the header through the program, then the
// data, garbled when a password is set. The first pass computes the CRC-16,
// the packed size and the LZW output at once; at most one more pass produces
// the chosen output. The coders never see a file name: they take bytes from
// the Host and give bytes to it, and print only the method part of the
// console line.
//
// The program owns every file, buffer of the I/O layer and message; it
// implements Host. The coders own their work areas (dictionary, block and
// chunk buffers, the temporary buffer that holds the LZW output until the
// choice) in CoderWorkAreas, which lives for the whole run, together
// with the one clear-decision value that carries from file to file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace brenk {

// ARC method numbers this program writes.
enum : std::uint8_t {
    METHOD_STORED = 2,
    METHOD_PACKED = 3,
    METHOD_SQUEEZED = 4,
    METHOD_CRUNCHED = 8,
    METHOD_SQUASHED = 9,
};

// What compress_file decided for one file: the header fields it sets.
struct EntryResult {
    std::uint8_t method = METHOD_STORED;  // one of the METHOD_ values
    std::uint32_t size = 0;               // data bytes that follow the header
    std::uint32_t length = 0;             // bytes read from the file
    std::uint16_t crc = 0;                // CRC-16/ARC of the file, from 0
    // The file read differently in the pass that produced the data than in the
    // first: the entry holds the later reading (length and CRC are of it), but
    // a squeezed entry may have lost bytes its code has no place for.
    bool file_changed = false;
};

// Per-file settings, filled by the program from RunOptions and the file list.
struct FileOptions {
    bool squash_disabled = false;  // never squash: every file in crunching mode
    bool large_file = false;       // the directory size was at least 12800 bytes
    bool huge_file = false;        // the directory size was at least 60416 bytes
    std::string_view password;     // upper case, already expanded; empty: no garbling
};

// The program's side. Every write either succeeds or ends the run through the
// program's fatal path (disk full); none returns an error.
class Host {
public:
    virtual ~Host() = default;

    // Input. At the call of compress_file the input buffer is empty, near_end
    // clear and the file at its start.
    // Moves min(max, bytes left in the input buffer) bytes to dst, refilling
    // the buffer with one read when it is empty; 0 at the end of the file.
    virtual std::size_t read_block(std::uint8_t* dst, std::size_t max) = 0;
    // Set by any refill of the input buffer that returned fewer than 4096 bytes.
    virtual bool near_end() const = 0;
    // Starts a second pass: reuses the input buffer from its start when it is at
    // least file_length bytes long, else seeks the file to 0 and empties it.
    virtual void rewind_input(std::uint32_t file_length) = 0;
    // Positions the file at its start for the stored copy, bypassing the buffer.
    virtual void seek_input_start() = 0;
    // One read of up to max bytes straight from the file; 0 at its end.
    virtual std::size_t read_input_direct(std::uint8_t* dst, std::size_t max) = 0;

    // Output: the new archive.
    // Appends bytes to the output buffer (flushing it to the work file as it fills).
    virtual void out_write(const std::uint8_t* bytes, std::size_t count) = 0;
    // The work file's position plus the bytes waiting in the output buffer.
    virtual std::uint32_t out_position() = 0;
    // Flushes, writes value little-endian at position, seeks back to the end.
    virtual void out_patch_u32(std::uint32_t position, std::uint32_t value) = 0;
    // Writes new_header (its name and stamp already filled) with these fields.
    virtual void write_header(const EntryResult& fields) = 0;

    // The compression temporary file, for LZW output that outgrows the
    // temporary buffer. The program creates it on the first spill, names it,
    // and removes it after every file.
    // Appends bytes to the compression temporary file, creating it first if needed.
    virtual void temp_spill(const std::uint8_t* bytes, std::size_t count) = 0;
    // Positions the compression temporary file at its start for reading back.
    virtual void temp_rewind() = 0;
    // Reads up to max bytes of the compression temporary file; 0 only at its
    // end (a failed read is fatal).
    virtual std::size_t temp_read(std::uint8_t* dst, std::size_t max) = 0;

    // Console (the program's writer to output_handle).
    // Writes text as it is (backspaces included), no line end.
    virtual void put_text(std::string_view text) = 0;
    // Writes text, then CR LF.
    virtual void put_line(std::string_view text) = 0;
    // Writes the saving of size against length as two digits and "%".
    virtual void put_ratio(std::uint32_t length, std::uint32_t size) = 0;
};

// The coders' state for a whole run: work areas allocated once, and
// switch_ratio, the clear decision's reference that carries from file to file.
class CoderWorkAreas {
public:
    // temp_buffer_size: bytes of LZW output held in memory before spilling
    // (the program's temporary buffer size from allocate_buffers).
    explicit CoderWorkAreas(std::size_t temp_buffer_size);
    ~CoderWorkAreas();
    CoderWorkAreas(const CoderWorkAreas&) = delete;
    CoderWorkAreas& operator=(const CoderWorkAreas&) = delete;

    // 0 at the start of a run, never reset between files.
    std::uint32_t switch_ratio = 0;

    // How the last file of compress_file used switch_ratio: whether it set the
    // value, and the values it may have found on entry that give the same
    // decisions (low to high, both included). A file that sets the value
    // before it reads it depends on nothing. A file compressed with one value
    // is valid for any incoming value in its interval: the program can
    // compress files ahead on a guess and check the guess when the real value
    // is known.
    struct RatioUse {
        bool set = false;
        std::uint32_t low = 0;
        std::uint32_t high = 0xFFFFFFFFu;
        bool holds_for(std::uint32_t incoming) const { return set || (low <= incoming && incoming <= high); }
    };
    RatioUse ratio_use;

    struct Areas;
    std::unique_ptr<Areas> work;
};

// Compresses the open input file into one entry of the new archive: chooses
// the method, writes the header through host.write_header, then the data, and
// prints the method part of the console line through " done." and CR LF.
// A file that changed between passes can give other data than the first pass
// measured; the size field is then patched to the bytes written, and the
// result tells that size.
EntryResult compress_file(Host& host, const FileOptions& options, CoderWorkAreas& areas);

}  // namespace brenk
