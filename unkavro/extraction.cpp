// The extraction driver: per member the checks in their order (what the program
// can handle, the password, the local header, the password check), the output
// target, the method and the CRC-32 verdict.
#include "unkavro/extraction.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dos/files.h"
#include "common/console.h"
#include "common/endian.h"
#include "unkavro/archive_file.h"
#include "unkavro/channel.h"
#include "unkavro/member_data.h"
#include "unkavro/member_names.h"
#include "unkavro/messages.h"
#include "unkavro/options.h"
#include "unkavro/run_state.h"
#include "unkavro/selection.h"
#include "unkavro/sorting.h"

namespace unkavro {

namespace {

constexpr uint16_t HIGHEST_METHOD = 6;
constexpr uint16_t HIGHEST_VERSION = 11;
constexpr uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;  // sizes and CRC-32 follow the data

void warn_member(RunState& run, const char* message, const ZipEntry& entry) {
    report_warning(run, message);
    write_name(entry.name(), entry.name_length);
    write_line_end();
}

constexpr uint8_t DESCRIPTOR_SIGNATURE[4] = {'P', 'K', 7, 8};
constexpr uint32_t NO_SIZE = 0xFFFFFFFF;  // a size kept elsewhere (not read here)

// Where each member's local header and data lie, sorted by their start, for the
// overlap check. The end is the least a member can take from its central entry:
// the local header's fixed part and the compressed data.
struct Extent {
    uint32_t start;
    uint64_t least_end;
    const ZipEntry* entry;
};

std::vector<Extent> member_extents(const ZipDirectory& directory) {
    const EntryTable& table = directory.table;
    std::vector<Extent> extents;
    extents.reserve(table.count);
    for (uint32_t i = 0; i < table.count; ++i) {
        const ZipEntry& e = *table.slots[i];
        const uint64_t start = static_cast<uint64_t>(e.local_header_offset) + directory.shift;
        const uint32_t data = e.compressed_size == NO_SIZE ? 0 : e.compressed_size;
        if (start <= 0xFFFFFFFF) {
            extents.push_back({static_cast<uint32_t>(start), start + 4 + LOCAL_FIXED_SIZE + data, &e});
        }
    }
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.start < b.start; });
    return extents;
}

// Whether the member whose local header starts at `start` and whose data end at
// `end` shares a byte with another member or with the central directory: one
// that starts inside it, or the nearest one before it reaching into it.
bool overlaps(const ZipDirectory& directory, const std::vector<Extent>& extents, const ZipEntry& entry, uint32_t start,
              uint64_t end) {
    if (end > directory.central_start) return true;
    const auto at = std::lower_bound(extents.begin(), extents.end(), start,
                                     [](const Extent& e, uint32_t value) { return e.start < value; });
    for (auto after = at; after != extents.end() && after->start < end; ++after) {
        if (after->entry != &entry) return true;
    }
    for (auto before = at; before != extents.begin();) {
        --before;
        if (before->entry != &entry) return before->least_end > start;
    }
    return false;
}

// The local name as it is held once read, converted as the central one was.
bool same_name(const ZipEntry& entry, std::vector<uint8_t>& local) {
    if (name_is_utf8(entry.version_made_by, entry.flags)) {
        local.resize(convert_utf8_name(local.data(), static_cast<uint16_t>(local.size())).length);
    }
    return local.size() == entry.name_length && std::memcmp(local.data(), entry.name(), local.size()) == 0;
}

// Written in one pass, the member has its CRC-32 and sizes in a descriptor after
// its data (the local header holds zeros there). The descriptor is known by its
// signature, or, for writers that leave that out, by the CRC-32 it starts with;
// when it is there its fields must match the directory's.
bool descriptor_matches(ArchiveFile& archive, const ZipEntry& entry, uint64_t data_end) {
    if (data_end > 0xFFFFFFFF) return true;
    uint8_t d[16];
    archive.seek(static_cast<uint32_t>(data_end));
    const uint32_t got = archive.read(d, sizeof d);
    if (got == sizeof d && std::memcmp(d, DESCRIPTOR_SIGNATURE, 4) == 0) {
        return common::load_le32(d + 4) == entry.crc32 && common::load_le32(d + 8) == entry.compressed_size &&
               common::load_le32(d + 12) == entry.uncompressed_size;
    }
    if (got >= 12 && common::load_le32(d) == entry.crc32) {
        return common::load_le32(d + 4) == entry.compressed_size && common::load_le32(d + 8) == entry.uncompressed_size;
    }
    return true;  // no descriptor to compare
}

// Step 3: finds the local header and steps past it. False when the member is
// not to be extracted: no local header, one that names another member, or
// bytes shared with another member or the directory.
bool check_local_header(RunState& run, const ZipEntry& entry, const std::vector<Extent>& extents) {
    ArchiveFile& archive = run.archive;
    const uint64_t offset = static_cast<uint64_t>(entry.local_header_offset) + run.directory.shift;
    archive.seek(offset <= 0xFFFFFFFF ? static_cast<uint32_t>(offset) : entry.local_header_offset);
    uint8_t local[LOCAL_FIXED_SIZE];
    if (!archive.scan_signature(LOCAL_SIGNATURE) || archive.read(local, LOCAL_FIXED_SIZE) != LOCAL_FIXED_SIZE) {
        warn_member(run, text::LOCAL_HEADER, entry);
        return false;
    }
    const uint32_t start = archive.position() - LOCAL_FIXED_SIZE - 4;
    const uint32_t name_length = common::load_le16(local + 22);
    const uint32_t extra_length = common::load_le16(local + 24);
    std::vector<uint8_t> name(name_length);
    // A member refused here was looked at and found damaged: that is work done,
    // and the run ends with the warning's exit code.
    if (archive.read(name.data(), name_length) != name_length || !same_name(entry, name)) {
        run.status.work_done = true;
        warn_member(run, text::LOCAL_NAME, entry);
        return false;
    }
    const uint32_t data_start = archive.position() + extra_length;
    const uint64_t data_end = static_cast<uint64_t>(data_start) + entry.compressed_size;
    if (overlaps(run.directory, extents, entry, start, data_end)) {
        run.status.work_done = true;
        warn_member(run, text::OVERLAPPING, entry);
        return false;
    }
    const bool matches = (entry.flags & FLAG_DATA_DESCRIPTOR) != 0 ? descriptor_matches(archive, entry, data_end)
                                                                   : common::load_le32(local + 10) == entry.crc32;
    if (!matches) warn_member(run, text::LOCAL_HEADER, entry);
    archive.seek(data_start);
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
    (void)common::prompt_key(nullptr, common::KeyCase::exact, ' ');
    (void)common::answered_by_end_of_input();  // the pause was all there was to it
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

void announce_member(const RunSettings& settings, RunState& run, MemberAction action) {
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
    write_name(run.output.path);
    write_spaces(2);
    switch (options.output_mode) {
        case OUTPUT_TEST: {
            const uint32_t width = options.keep_paths ? 40 : 12;
            const uint32_t length = static_cast<uint32_t>(std::strlen(run.output.path));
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

static void extract_member(const RunSettings& settings, RunState& run, ArchiveStream& stream, const ZipEntry& entry,
                           const std::vector<Extent>& extents) {
    MemberOutput& member_output = run.output;
    const ExtractOptions& options = settings.options;
    if (entry.method > HIGHEST_METHOD || entry.version_needed > HIGHEST_VERSION) {
        warn_member(run, text::UNSUPPORTED, entry);
        return;
    }
    if (entry.encrypted() && options.password_text == nullptr) {
        warn_member(run, text::NEEDS_PASSWORD, entry);
        return;
    }
    if (!check_local_header(run, entry, extents)) return;

    uint32_t compressed_size = entry.compressed_size;
    member_output.decrypting = entry.encrypted();
    if (member_output.decrypting) {
        uint8_t header[ENCRYPTION_HEADER_SIZE] = {};
        (void)run.archive.read(header, ENCRYPTION_HEADER_SIZE);
        decrypt_header(member_output.keys, options.password_text, header);
        if (!password_checks(entry, header)) {
            warn_member(run, text::WRONG_PASSWORD, entry);
            return;
        }
        compressed_size = compressed_size > ENCRYPTION_HEADER_SIZE ? compressed_size - ENCRYPTION_HEADER_SIZE : 0;
    }

    if (!open_output(settings, run, entry)) return;
    run.status.work_done = true;
    member_output.crc = 0xFFFFFFFF;
    run_method(stream, entry, compressed_size);

    if (options.page_console && !run.pager.stopped) end_of_member_prompt();
    // Data that end before the uncompressed size or go on past it are damaged
    // whatever their CRC-32: nothing past the size was written, and no part of
    // such a member is left on disk.
    const bool whole = stream.output_whole();
    if (!whole && !stream.bad_data_reported) {
        report_warning(run, text::BAD_DATA);
    } else if (entry.crc32 != ~member_output.crc) {
        ++member_output.crc_errors;
        report_warning(run, text::CRC_ERROR);
    } else if (whole && options.output_mode == OUTPUT_TEST) {
        write_text(text::TEST_OK);
    }
    write_line_end();
    if (!whole && member_output.is_file) discard_partial_output(member_output);
    close_output(settings, run, entry);
}

int32_t extract_selected(const RunSettings& settings, RunState& run) {
    MemberOutput& member_output = run.output;
    if (!take_work_block(run.work)) {
        report_warning(run, text::OUT_OF_MEMORY);
        write_line_end();
        return -1;
    }
    member_output.crc_errors = 0;
    ArchiveStream stream(settings, run);
    EntryTable& table = run.directory.table;
    sort_entries(table.slots, table.slots + table.count, comparator_for(settings.options.sort_key));
    const std::vector<Extent> extents = member_extents(run.directory);
    for (uint32_t i = 0; i < table.count; ++i) {
        if (select_entry(settings, *table.slots[i])) extract_member(settings, run, stream, *table.slots[i], extents);
    }
    if (member_output.crc_errors != 0) {
        write_line_end();
        write_name(run.directory.path);
        write_text(text::CRC_SUMMARY);
        write_line_end();
        write_line_end();
    }
    release_work_block(run.work);
    return member_output.crc_errors;
}

}  // namespace unkavro
