// Member data from the archive to the output target. Archive data is read in
// chunks of the area size and decrypted right after the read, so the methods only
// see plain bytes through the 2,048-byte staging buffer; output is gathered in the
// output area and leaves through output_block in blocks of the area size.
#include "unkavro/member_data.h"

#include <cstdlib>
#include <cstring>

#include "common/console.h"
#include "dos/console.h"
#include "dos/system.h"
#include "unkavro/archive_file.h"
#include "unkavro/channel.h"
#include "unkavro/crc32.h"
#include "unkavro/extraction.h"
#include "unkavro/messages.h"
#include "unkavro/options.h"
#include "unkavro/run_state.h"

namespace unkavro {

namespace {

// Moves member data through one work block split into an input and an output area of equal size.
// Compressed methods pull bytes with fill_input and push them with put_output, stored members go
// straight from the input area to output_block, and replay feeds in a member decoded earlier.
// These paths meet in output_block, which updates the CRC-32 before it tests, pages or writes. The
// cipher keys in run.output move on with the bytes read, so a member's data must be read once and
// in order.
constexpr uint32_t DOS_PARAGRAPHS = 7936;
constexpr uint32_t HEAP_PARAGRAPHS = 3968;
// 256 paragraphs are 4,096 bytes, which leaves two areas of 2,048, one staging buffer each. The
// starting sizes are multiples of the step, so the loops try exactly this size last and stop
// before the unsigned count could wrap.
constexpr uint32_t MIN_PARAGRAPHS = 256;
constexpr uint32_t PARAGRAPH_STEP = 128;

constexpr uint8_t KEY_ENTER = 0x0D;
constexpr uint8_t KEY_ESCAPE = 0x1B;
constexpr uint16_t SCREEN_LINES = 24;
constexpr uint16_t SCREEN_COLUMNS = 80;

// `expected` is the member's size, for the share still to come.
void more_prompt(RunState& run, uint32_t expected) {
    Pager& pager = run.pager;
    write_char('\r');
    write_text(text::MORE);
    // Stays at 0 instead of wrapping when damaged data run past the member's size.
    const uint32_t left = pager.shown < expected ? expected - pager.shown : 0;
    write_percentage(left, expected);
    write_text(text::MORE_CLOSE);
    const char keys[] = {static_cast<char>(KEY_ENTER), ' ', static_cast<char>(KEY_ESCAPE), '\0'};
    // The end of input quits the pager, as Esc does: the rest is not shown.
    const uint8_t key = common::prompt_key(keys, common::KeyCase::exact, KEY_ESCAPE);
    if (key == KEY_ENTER) {
        // One line short of a full screen, so the next line brings the prompt back; the space key
        // allows 24 more.
        pager.lines = SCREEN_LINES - 1;
    } else if (key == ' ') {
        pager.lines = 0;
    } else {
        pager.stopped = true;
    }
    wipe_prompt();
    // Asked after prompt_key, whose answer it is about. Status 1 is the warning exit code.
    if (common::answered_by_end_of_input()) run.status.exit_status = 1;
    pager.column = 0;
}

void page_block(RunState& run, const uint8_t* bytes, uint32_t count, uint32_t expected) {
    Pager& pager = run.pager;
    // Once stopped, the rest of the block is dropped. Its CRC-32 is not affected, because
    // output_block has already added the whole block.
    for (uint32_t i = 0; i < count && !pager.stopped; ++i) {
        const uint8_t c = bytes[i];
        dos::put_char(static_cast<char>(c));
        ++pager.shown;
        if (c == '\r') {
            pager.column = 0;
        } else if (c == '\n') {
            ++pager.lines;
        } else if (++pager.column > SCREEN_COLUMNS) {
            ++pager.lines;
            pager.column = 0;
        }
        if (pager.lines >= SCREEN_LINES) more_prompt(run, expected);
    }
}

}  // namespace

// Tries ever smaller sizes, first from DOS and then from the heap. A paragraph is 16 bytes and
// each area gets half the block: 7,936 paragraphs give two areas of 63,488 bytes. On failure
// work_block is left as it was.
bool take_work_block(WorkBlock& work_block) {
    for (uint32_t paragraphs = DOS_PARAGRAPHS; paragraphs >= MIN_PARAGRAPHS; paragraphs -= PARAGRAPH_STEP) {
        if (void* block = dos::allocate_paragraphs(paragraphs)) {
            work_block.block = block;
            work_block.from_dos = true;
            work_block.area_size = paragraphs * 8;
            work_block.input = static_cast<uint8_t*>(block);
            work_block.output = work_block.input + work_block.area_size;
            return true;
        }
    }
    for (uint32_t paragraphs = HEAP_PARAGRAPHS; paragraphs >= MIN_PARAGRAPHS; paragraphs -= PARAGRAPH_STEP) {
        if (void* block = std::malloc(paragraphs * 16 + 16)) {
            work_block.block = block;
            work_block.from_dos = false;
            work_block.area_size = paragraphs * 8;
            const uintptr_t address = reinterpret_cast<uintptr_t>(block);
            // Moves the input area up to a 16-byte boundary, by at most 15 bytes, which the 16
            // spare ones cover. An address ending in 8 moves by 8; the outer remainder keeps an
            // aligned one in place. The unmoved pointer stays in block for std::free.
            work_block.input = static_cast<uint8_t*>(block) + ((16 - address % 16) % 16);
            work_block.output = work_block.input + work_block.area_size;
            return true;
        }
    }
    return false;
}

void release_work_block(WorkBlock& work_block) {
    if (work_block.block != nullptr) {
        if (work_block.from_dos) {
            dos::free_paragraphs(work_block.block);
        } else {
            std::free(work_block.block);
        }
    }
    // Clearing the pointer makes a second release do nothing.
    work_block = WorkBlock{};
}

void ArchiveStream::announce(MemberAction action) { announce_member(settings_, run_, action); }

// The callers keep wanted within the area size. Only the bytes that really arrived are decrypted,
// so a short read does not push the keys ahead of the data.
uint32_t ArchiveStream::read_chunk(uint32_t wanted) {
    const uint32_t got = run_.archive.read(run_.work.input, wanted);
    if (run_.output.decrypting) decrypt_block(run_.output.keys, run_.work.input, got);
    return got;
}

// Bytes still gathered in the output area are forgotten here, so the member before must have been
// flushed.
void ArchiveStream::start_input(uint32_t compressed_size) {
    compressed_left_ = compressed_size;
    input_count_ = 0;
    input_pos_ = 0;
    output_pos_ = 0;
}

// Bytes already in the staging buffer are not counted. If the archive ends early this stays true
// while fill_input returns 0, so a loop has to heed that 0 too.
bool ArchiveStream::input_remains() const { return input_count_ != 0 || compressed_left_ != 0; }

uint16_t ArchiveStream::fill_input() {
    if (input_count_ == 0) {
        if (compressed_left_ == 0) return 0;
        const uint32_t wanted = compressed_left_ < run_.work.area_size ? compressed_left_ : run_.work.area_size;
        const uint32_t got = read_chunk(wanted);
        compressed_left_ -= got;
        if (got == 0) return 0;
        input_count_ = got;
        input_pos_ = 0;
    }
    // With 70,000 bytes and areas of 63,488, the first chunk gives 31 full buffers and the second
    // three full ones and one of 368. A short buffer can also come at the end of a chunk, so only
    // a return of 0 means the end.
    const uint16_t n = static_cast<uint16_t>(input_count_ < STAGING_SIZE ? input_count_ : STAGING_SIZE);
    std::memcpy(staging_.data, run_.work.input + input_pos_, n);
    input_pos_ += n;
    input_count_ -= n;
    staging_.count = n;
    staging_.pos = 0;
    return n;
}

void ArchiveStream::put_output(const uint8_t* bytes, uint32_t count) {
    while (count > 0) {
        // Never 0, as a full area is emptied at once. With 488 bytes free and 1,000 to store, 488
        // complete the block and 512 start the next.
        uint32_t n = run_.work.area_size - output_pos_;
        if (n > count) n = count;
        std::memcpy(run_.work.output + output_pos_, bytes, n);
        output_pos_ += n;
        bytes += n;
        count -= n;
        if (output_pos_ == run_.work.area_size) {
            output_block(run_.work.output, output_pos_);
            output_pos_ = 0;
        }
    }
}

// Without this call the last, partly filled block would reach neither the CRC-32 nor the target.
void ArchiveStream::flush_output() {
    if (output_pos_ != 0) output_block(run_.work.output, output_pos_);
    output_pos_ = 0;
}

void ArchiveStream::report_bad_data(bool line_end_first) {
    if (line_end_first) write_line_end();
    report_warning(run_, text::BAD_DATA);
    write_line_end();
}

void ArchiveStream::output_block(const uint8_t* bytes, uint32_t count) {
    if (count == 0) return;
    // Comes before the returns below, so testing and a stopped pager still give a full CRC-32.
    if (!crc_given_) run_.output.crc = crc32_add_block(settings_.crc_wide_form, run_.output.crc, bytes, count);
    if (settings_.options.output_mode == OUTPUT_TEST) return;
    if (settings_.options.page_console) {
        page_block(run_, bytes, count, expected_size);
        return;
    }
    const dos::Result<uint32_t> written = dos::write_file(run_.output.handle, bytes, count);
    if ((!written.ok() || written.value < count) && run_.output.is_file) {
        // Must precede the fatal error, so that no partly written member stays on disk.
        discard_partial_output(run_.output);
        fatal_error(text::WRITE_FAILED, run_.output.path, EXIT_DISK_FULL);
    }
}

void ArchiveStream::copy_stored(uint32_t compressed_size, uint32_t uncompressed_size) {
    announce_member(settings_, run_, MemberAction::extracting);
    begin_input(compressed_size, uncompressed_size);
    // Data beyond the uncompressed size are not read: they mark the member.
    uint32_t left = compressed_size;
    // 1,000 stored bytes for a size of 900 are read as 900 and the member is marked damaged.
    if (left > uncompressed_size) {
        left = uncompressed_size;
        damaged = true;
    }
    while (left > 0) {
        const uint32_t wanted = left < run_.work.area_size ? left : run_.work.area_size;
        const uint32_t got = read_chunk(wanted);
        // The archive ended early; emitted then holds what was really passed on.
        if (got == 0) break;
        output_block(run_.work.input, got);
        emitted += got;
        left -= got;
    }
}

void ArchiveStream::replay(const DecodedMember& decoded, uint32_t compressed_size, uint32_t uncompressed_size) {
    announce(decoded.action);
    begin_input(compressed_size, uncompressed_size);
    // The CRC-32 came with the decoded member, so output_block must not add the bytes again. The
    // flag is cleared afterwards for members decoded at their turn.
    crc_given_ = true;
    uint32_t at = 0;
    const auto pass_to = [&](uint32_t offset) {
        // When the output was not kept, offsets lie beyond the empty buffer and nothing is copied,
        // but the events still take place in order.
        if (offset > at && offset <= decoded.output.size()) put_output(decoded.output.data() + at, offset - at);
        at = offset;
    };
    for (const DecodeEvent& event : decoded.events) {
        pass_to(event.offset);
        if (event.kind == DecodeEvent::Kind::flush) {
            flush_output();
        } else {
            report_bad_data(event.kind == DecodeEvent::Kind::bad_data_after_line_end);
        }
    }
    pass_to(static_cast<uint32_t>(decoded.output.size()));
    crc_given_ = false;
    emitted = decoded.emitted;
    damaged = decoded.damaged;
    bad_data_reported = decoded.bad_data_reported;
    // Still the running value: extract_member inverts it before comparing.
    run_.output.crc = decoded.crc;
}

void wipe_prompt() {
    write_char('\r');
    // Covers the two prompt texts and the percentage between them; the carriage returns let the
    // next output start at the left edge.
    write_spaces(static_cast<uint32_t>(std::strlen(text::MORE) + std::strlen(text::MORE_CLOSE) + 4));
    write_char('\r');
}

}  // namespace unkavro
