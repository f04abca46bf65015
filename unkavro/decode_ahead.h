// Members decoded ahead of their turn on worker threads.
//
// A worker gets a member's data as read from the archive, decrypts it, runs the
// method over it and keeps the CRC-32 of the output beside the decoder, with the
// output itself when it is to be written. It never calls the DOS layer and
// prints nothing: what the method would have said (its bad-data warnings) is
// recorded with the output offset at which it said it, so that the thread that
// runs the program can replay the member at its turn, in archive order, with
// every console byte where the serial run puts it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/threads.h"
#include "unkavro/decryption.h"
#include "unkavro/methods/member_io.h"

namespace unkavro {

// Something a method did at a point of its output besides producing bytes.
struct DecodeEvent {
    enum class Kind : uint8_t { bad_data, bad_data_after_line_end, flush };
    uint32_t offset;  // output bytes before it
    Kind kind;
};

// What a worker found, for the replay.
struct DecodedMember {
    MemberAction action = MemberAction::extracting;
    std::vector<uint8_t> output;  // empty when only tested
    std::vector<DecodeEvent> events;
    uint32_t crc = 0xFFFFFFFF;
    uint32_t emitted = 0;
    bool damaged = false;
    bool bad_data_reported = false;
};

struct DecodeJob {
    // In: the member as its turn would find it.
    MethodParams params;
    uint32_t data_at = 0;        // where its data start in the archive
    std::vector<uint8_t> input;  // the data as read (short when the archive is)
    bool decrypting = false;
    CipherKeys keys{};
    bool keep_output = false;
    bool crc_wide_form = false;
    // Out, valid once done is set; failed when the worker ran out of memory.
    DecodedMember result;
    bool failed = false;
    common::DoneFlag done;
};

// Runs on a worker: decrypts, decodes, takes the CRC-32, then sets job.done.
void decode_member(DecodeJob& job);

}  // namespace unkavro
