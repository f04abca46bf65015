// Member data streams: the WorkBlock with its input and output areas, the stream
// the methods read and write through, output_block with the CRC-32 and the
// console pager, and the copy of stored members.
#pragma once

#include <cstdint>

#include "common/output_file.h"
#include "dos/files.h"
#include "unkavro/decode_ahead.h"
#include "unkavro/decryption.h"
#include "unkavro/methods/member_io.h"
#include "unkavro/options.h"

namespace unkavro {

// Where the current member's output goes, and its checks.
struct MemberOutput {
    dos::Handle handle = 0;
    bool has_handle = false;  // a file or printer handle of our own to close
    bool is_file = false;     // a short write ends the run with exit code 50
    // A member file is written here and takes its name only when closed.
    common::OutputFile file;
    char path[80] = {};       // shown in every message about the member
    bool decrypting = false;
    CipherKeys keys{};
    uint32_t crc = 0xFFFFFFFF;
    uint16_t crc_errors = 0;
};

struct WorkBlock {
    void* block = nullptr;
    bool from_dos = false;
    uint8_t* input = nullptr;   // input area, then the output area of the same size
    uint8_t* output = nullptr;
    uint32_t area_size = 0;
};

bool take_work_block(WorkBlock& work);
void release_work_block(WorkBlock& work);

// Console paging, reset for each member.
struct Pager {
    uint32_t shown = 0;
    uint16_t lines = 2;
    uint16_t column = 0;
    bool stopped = false;
};

struct RunState;

// The stream over the open archive that the methods draw on, made for one
// archive's extraction with the run's settings and state.
class ArchiveStream final : public MemberStream {
public:
    ArchiveStream(const RunSettings& settings, RunState& run) : settings_(settings), run_(run) {}

    void announce(MemberAction action) override;
    void start_input(uint32_t compressed_size) override;
    bool input_remains() const override;
    uint16_t fill_input() override;
    void put_output(const uint8_t* bytes, uint32_t count) override;
    void flush_output() override;
    void report_bad_data(bool line_end_first) override;

    // Method 0: the data are the output, so they must be as long as it.
    void copy_stored(uint32_t compressed_size, uint32_t uncompressed_size);
    // A member a worker decoded: the announcement, output, warnings and checks a
    // decoding here would give, in the same order, with the worker's CRC-32.
    void replay(const DecodedMember& decoded, uint32_t compressed_size, uint32_t uncompressed_size);

private:
    // The one place where output leaves the program.
    void output_block(const uint8_t* bytes, uint32_t count);

    // Reads the next chunk of member data into the input area, decrypting it.
    uint32_t read_chunk(uint32_t wanted);

    const RunSettings& settings_;
    RunState& run_;
    uint32_t compressed_left_ = 0;
    uint32_t input_count_ = 0;  // bytes waiting in the input area
    uint32_t input_pos_ = 0;
    uint32_t output_pos_ = 0;
    bool crc_given_ = false;  // replaying: the worker took the CRC-32
};

// Blanks the prompt line: wide enough for the More prompt with its percentage,
// so it also covers the shorter end-of-member prompt.
void wipe_prompt();

}  // namespace unkavro
