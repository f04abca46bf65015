// The extraction driver: per member the checks in their order (what the program
// can handle, the password, the local header, the password check), the output
// target, the method and the CRC-32 verdict.
#include "unkavro/extraction.h"

#include <cstring>

#include "dos/files.h"
#include "common/console.h"
#include "common/endian.h"
#include "unkavro/archive_file.h"
#include "unkavro/channel.h"
#include "unkavro/member_data.h"
#include "unkavro/messages.h"
#include "unkavro/options.h"
#include "unkavro/selection.h"
#include "unkavro/sorting.h"

namespace unkavro {

namespace {

constexpr uint16_t HIGHEST_METHOD = 6;
constexpr uint16_t HIGHEST_VERSION = 11;
constexpr uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;  // sizes and CRC-32 follow the data

void warn_member(const char* message, const ZipEntry& entry) {
    report_warning(message);
    write_name(entry.name(), entry.name_length);
    write_line_end();
}

// Step 3: finds the local header and steps past it. False when there is none.
bool check_local_header(const ZipEntry& entry) {
    seek_archive(entry.local_header_offset);
    uint8_t local[LOCAL_FIXED_SIZE];
    if (!scan_signature(LOCAL_SIGNATURE) || read_archive(local, LOCAL_FIXED_SIZE) != LOCAL_FIXED_SIZE) {
        warn_member(text::LOCAL_HEADER, entry);
        return false;
    }
    seek_archive_relative(static_cast<uint32_t>(common::load_le16(local + 22)) + common::load_le16(local + 24));
    if (common::load_le32(local + 10) != entry.crc32) warn_member(text::LOCAL_HEADER, entry);
    return true;
}

// The last two bytes of the decrypted encryption header. A member written in one
// pass (sizes and CRC-32 after its data) cannot know its CRC-32 when the header
// is made, so its writer puts the member's DOS time there instead.
bool password_checks(const ZipEntry& entry, const uint8_t header[ENCRYPTION_HEADER_SIZE]) {
    const uint16_t check = common::load_le16(header + 10);
    if ((entry.flags & FLAG_DATA_DESCRIPTOR) != 0) return check == entry.time;
    return check == entry.crc32 >> 16;
}

void end_of_member_prompt() {
    write_char('\r');
    write_text(text::END_OF_MEMBER);
    (void)common::prompt_key(nullptr);
    wipe_prompt();
}

void run_method(ArchiveStream& io, const ZipEntry& entry, uint32_t compressed_size) {
    MethodParams params;
    params.method = entry.method;
    params.flags = entry.flags;
    params.compressed_size = compressed_size;
    params.uncompressed_size = entry.uncompressed_size;
    switch (entry.method) {
        case 0: io.copy_stored(compressed_size, entry.uncompressed_size); break;
        case 1: unshrink(io, params); break;
        case 6: explode(io, params); break;
        default: unreduce(io, params); break;
    }
}

}  // namespace

void announce_member(const RunSettings& settings, MemberAction action) {
    const ExtractOptions& options = settings.options;
    if (options.output_mode == OUTPUT_TEST) {
        write_text(text::TESTING);
    } else {
        switch (action) {
            case MemberAction::extracting: write_text(text::EXTRACTING); break;
            case MemberAction::unshrinking: write_text(text::UNSHRINKING); break;
            case MemberAction::unreducing: write_text(text::UNREDUCING); break;
            case MemberAction::exploding: write_text(text::EXPLODING); break;
        }
    }
    write_name(member_output.path);
    write_spaces(2);
    switch (options.output_mode) {
        case OUTPUT_TEST: {
            const uint32_t width = options.keep_paths ? 40 : 12;
            const uint32_t length = static_cast<uint32_t>(std::strlen(member_output.path));
            if (length < width) write_spaces(width - length);
            break;
        }
        case OUTPUT_CONSOLE:
            write_text(text::CONSOLE_HEADING);
            write_line_end();
            write_line_end();
            break;
        case OUTPUT_PRINTER: write_text(text::PRINTER_HEADING); break;
        default: break;
    }
}

void extract_member(const RunSettings& settings, ArchiveStream& stream, const ZipEntry& entry) {
    const ExtractOptions& options = settings.options;
    if (entry.method > HIGHEST_METHOD || entry.version_needed > HIGHEST_VERSION) {
        warn_member(text::UNSUPPORTED, entry);
        return;
    }
    if (entry.encrypted() && options.password_text == nullptr) {
        warn_member(text::NEEDS_PASSWORD, entry);
        return;
    }
    if (!check_local_header(entry)) return;

    uint32_t compressed_size = entry.compressed_size;
    member_output.decrypting = entry.encrypted();
    if (member_output.decrypting) {
        uint8_t header[ENCRYPTION_HEADER_SIZE] = {};
        (void)read_archive(header, ENCRYPTION_HEADER_SIZE);
        decrypt_header(member_output.keys, options.password_text, header);
        if (!password_checks(entry, header)) {
            warn_member(text::WRONG_PASSWORD, entry);
            return;
        }
        compressed_size = compressed_size > ENCRYPTION_HEADER_SIZE ? compressed_size - ENCRYPTION_HEADER_SIZE : 0;
    }

    if (!open_output(settings, entry)) return;
    run_status.work_done = true;
    member_output.crc = 0xFFFFFFFF;
    run_method(stream, entry, compressed_size);

    if (options.page_console && !pager_stopped()) end_of_member_prompt();
    // Data that end before the uncompressed size or go on past it are damaged
    // whatever their CRC-32: nothing past the size was written, and no part of
    // such a member is left on disk.
    const bool whole = stream.output_whole();
    if (!whole && !stream.bad_data_reported) {
        report_warning(text::BAD_DATA);
    } else if (entry.crc32 != ~member_output.crc) {
        ++member_output.crc_errors;
        report_warning(text::CRC_ERROR);
    } else if (whole && options.output_mode == OUTPUT_TEST) {
        write_text(text::TEST_OK);
    }
    write_line_end();
    if (!whole && member_output.is_file) discard_partial_output();
    close_output(settings, entry);
}

int32_t extract_selected(const RunSettings& settings) {
    if (!take_work_block()) {
        report_warning(text::OUT_OF_MEMORY);
        write_line_end();
        return -1;
    }
    member_output.crc_errors = 0;
    ArchiveStream stream(settings);
    EntryTable& table = archive_directory.table;
    sort_entries(table.slots, table.slots + table.count, comparator_for(settings.options.sort_key));
    for (uint32_t i = 0; i < table.count; ++i) {
        if (select_entry(settings, *table.slots[i])) extract_member(settings, stream, *table.slots[i]);
    }
    if (member_output.crc_errors != 0) {
        write_line_end();
        write_name(archive_directory.path);
        write_text(text::CRC_SUMMARY);
        write_line_end();
        write_line_end();
    }
    release_work_block();
    return member_output.crc_errors;
}

}  // namespace unkavro
