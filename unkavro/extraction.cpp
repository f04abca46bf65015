// The extraction driver: per member the checks in their order (what the program
// can handle, the password, the local header, the password check), the output
// target, the method and the CRC-32 verdict.
#include "unkavro/extraction.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "dos/files.h"
#include "common/console.h"
#include "common/endian.h"
#include "common/threads.h"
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

// Sorts the entry table and takes each selected member through its checks, its method and the
// CRC-32 verdict. The stages share member_output: the checks set the keys that the stream decrypts
// with, and the stream updates the CRC-32 register that the verdict reads. The work block has to
// be taken before the first member is read and is released after the last. A refused member gets a
// warning and the loop goes on with the next.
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
    // An empty name compares equal without memcmp, whose pointers may then be null.
    return local.size() == entry.name_length &&
           (local.empty() || std::memcmp(local.data(), entry.name(), local.size()) == 0);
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

// What the checks ahead of a member's data found. The checks only read the
// archive; report_start says what they found, so a member can be looked at ahead
// of its turn without a word and again at its turn with every word.
enum class StartVerdict : uint8_t {
    unsupported, needs_password, no_local_header, wrong_local_name, overlapping, wrong_password, go
};
struct MemberStart {
    StartVerdict verdict = StartVerdict::go;
    bool header_differs = false;  // local header or descriptor disagrees: warned, still extracted
    uint32_t data_at = 0;          // where the method's data start
    uint32_t compressed_size = 0;  // less the encryption header
    CipherKeys keys{};
};

// Step 3: finds the local header and the data after it. The member is not to be
// extracted without a local header, with one that names another member, or with
// bytes shared with another member or the directory.
void read_local_header(ArchiveFile& archive, const ZipDirectory& directory, const ZipEntry& entry,
                       const std::vector<Extent>& extents, MemberStart& found) {
    const uint64_t offset = static_cast<uint64_t>(entry.local_header_offset) + directory.shift;
    archive.seek(offset <= 0xFFFFFFFF ? static_cast<uint32_t>(offset) : entry.local_header_offset);
    uint8_t local[LOCAL_FIXED_SIZE];
    if (!archive.scan_signature(LOCAL_SIGNATURE) || archive.read(local, LOCAL_FIXED_SIZE) != LOCAL_FIXED_SIZE) {
        found.verdict = StartVerdict::no_local_header;
        return;
    }
    const uint32_t start = archive.position() - LOCAL_FIXED_SIZE - 4;
    const uint32_t name_length = common::load_le16(local + 22);
    const uint32_t extra_length = common::load_le16(local + 24);
    std::vector<uint8_t> name(name_length);
    if (archive.read(name.data(), name_length) != name_length || !same_name(entry, name)) {
        found.verdict = StartVerdict::wrong_local_name;
        return;
    }
    const uint32_t data_start = archive.position() + extra_length;
    const uint64_t data_end = static_cast<uint64_t>(data_start) + entry.compressed_size;
    if (overlaps(directory, extents, entry, start, data_end)) {
        found.verdict = StartVerdict::overlapping;
        return;
    }
    found.header_differs = !((entry.flags & FLAG_DATA_DESCRIPTOR) != 0 ? descriptor_matches(archive, entry, data_end)
                                                                      : common::load_le32(local + 10) == entry.crc32);
    archive.seek(data_start);
}

// The last two bytes of the decrypted encryption header. A member written in one
// pass (sizes and CRC-32 after its data) cannot know its CRC-32 when the header
// is made, so its writer puts the member's DOS time there instead.
bool password_checks(const ZipEntry& entry, const uint8_t header[ENCRYPTION_HEADER_SIZE]) {
    // Read low byte first: for a CRC-32 of 0xCBF43926 the header has to end in F4 CB, which loads
    // as 0xCBF4, the upper half.
    const uint16_t check = common::load_le16(header + 10);
    if ((entry.flags & FLAG_DATA_DESCRIPTOR) != 0) return check == entry.time;
    return check == entry.crc32 >> 16;
}

// Every check ahead of the member's data, in its order: what the program can
// handle, the password, the local header, the password check.
MemberStart examine_member(const RunSettings& settings, ArchiveFile& archive, const ZipDirectory& directory,
                           const ZipEntry& entry, const std::vector<Extent>& extents) {
    MemberStart found;
    if (entry.method > HIGHEST_METHOD || entry.version_needed > HIGHEST_VERSION) {
        found.verdict = StartVerdict::unsupported;
        return found;
    }
    if (entry.encrypted() && settings.options.password_text == nullptr) {
        found.verdict = StartVerdict::needs_password;
        return found;
    }
    read_local_header(archive, directory, entry, extents, found);
    if (found.verdict != StartVerdict::go) return found;
    found.compressed_size = entry.compressed_size;
    if (entry.encrypted()) {
        uint8_t header[ENCRYPTION_HEADER_SIZE] = {};
        (void)archive.read(header, ENCRYPTION_HEADER_SIZE);
        decrypt_header(found.keys, settings.options.password_text, header);
        if (!password_checks(entry, header)) {
            found.verdict = StartVerdict::wrong_password;
            return found;
        }
        found.compressed_size = found.compressed_size > ENCRYPTION_HEADER_SIZE ? found.compressed_size - ENCRYPTION_HEADER_SIZE : 0;
    }
    found.data_at = archive.position();
    return found;
}

// The warnings of the checks; true when the member goes on to its data.
bool report_start(RunState& run, const ZipEntry& entry, const MemberStart& found) {
    switch (found.verdict) {
        case StartVerdict::unsupported: warn_member(run, text::UNSUPPORTED, entry); return false;
        case StartVerdict::needs_password: warn_member(run, text::NEEDS_PASSWORD, entry); return false;
        case StartVerdict::no_local_header: warn_member(run, text::LOCAL_HEADER, entry); return false;
        // A member refused for these was looked at and found damaged: that is
        // work done, and the run ends with the warning's exit code.
        case StartVerdict::wrong_local_name:
            run.status.work_done = true;
            warn_member(run, text::LOCAL_NAME, entry);
            return false;
        case StartVerdict::overlapping:
            run.status.work_done = true;
            warn_member(run, text::OVERLAPPING, entry);
            return false;
        case StartVerdict::wrong_password:
        case StartVerdict::go: break;
    }
    if (found.header_differs) warn_member(run, text::LOCAL_HEADER, entry);
    if (found.verdict == StartVerdict::wrong_password) {
        warn_member(run, text::WRONG_PASSWORD, entry);
        return false;
    }
    return true;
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
    // Passed separately because entry.compressed_size still counts the encryption header, which
    // has already been read.
    params.compressed_size = compressed_size;
    params.uncompressed_size = entry.uncompressed_size;
    switch (entry.method) {
        case 0: io.copy_stored(compressed_size, entry.uncompressed_size); break;
        case 1: unshrink(io, params); break;
        case 6: explode(io, params); break;
        // Takes methods 2 to 5, since extract_member has refused everything above 6.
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
                           const std::vector<Extent>& extents, DecodeJob* ahead) {
    const ExtractOptions& options = settings.options;
    MemberOutput& member_output = run.output;
    const MemberStart start = examine_member(settings, run.archive, run.directory, entry, extents);
    if (!report_start(run, entry, start)) return;
    run.archive.seek(start.data_at);
    member_output.decrypting = entry.encrypted();
    member_output.keys = start.keys;
    const uint32_t compressed_size = start.compressed_size;

    if (!open_output(settings, run, entry)) return;
    run.status.work_done = true;
    member_output.crc = 0xFFFFFFFF;
    if (ahead != nullptr) ahead->done.wait();
    if (ahead != nullptr && !ahead->failed && ahead->data_at == start.data_at &&
        ahead->params.compressed_size == compressed_size) {
        stream.replay(ahead->result, compressed_size, entry.uncompressed_size);
    } else {
        run_method(stream, entry, compressed_size);
    }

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

namespace {

// Members decoded ahead of their turn. Each selected member with a compressed
// method whose data and kept output together stay within MEMBER_LIMIT is looked
// at silently, its data read, and handed to a worker; the jobs waiting for their
// turn hold at most AHEAD_LIMIT bytes (always at least one job) and number at
// most JOBS_PER_THREAD per thread. Anything else is decoded at its turn.
class DecodeAhead {
public:
    static constexpr uint64_t MEMBER_LIMIT = uint64_t{16} << 20;
    static constexpr uint64_t AHEAD_LIMIT = uint64_t{64} << 20;
    static constexpr unsigned JOBS_PER_THREAD = 4;

    DecodeAhead(const RunSettings& settings, RunState& run, const std::vector<const ZipEntry*>& members,
                const std::vector<Extent>& extents, unsigned threads)
        : settings_(settings), run_(run), members_(members), extents_(extents),
          max_jobs_(threads * JOBS_PER_THREAD), pool_(threads) {}

    // The job of member k (the next one), or nullptr; starts the members after it.
    DecodeJob* take(size_t k) {
        while (!pending_.empty() && pending_.front().index < k) {
            // A member whose turn did not come to its data (declined, or refused at
            // its checks) may still be decoding.
            if (pending_.front().job != nullptr) pending_.front().job->done.wait();
            bytes_ -= pending_.front().cost;
            pending_.pop_front();
        }
        top_up();
        return !pending_.empty() && pending_.front().index == k ? pending_.front().job.get() : nullptr;
    }

private:
    struct Pending {
        size_t index;
        uint64_t cost;
        std::unique_ptr<DecodeJob> job;  // nullptr: decoded at its turn
    };

    uint64_t cost_of(const ZipEntry& entry) const {
        if (entry.method == 0 || entry.method > HIGHEST_METHOD) return 0;
        const bool keep = settings_.options.output_mode != OUTPUT_TEST;
        const uint64_t cost = uint64_t{entry.compressed_size} + (keep ? entry.uncompressed_size : 0);
        return cost <= MEMBER_LIMIT ? cost : 0;
    }

    std::unique_ptr<DecodeJob> start_job(const ZipEntry& entry) {
        const MemberStart start = examine_member(settings_, run_.archive, run_.directory, entry, extents_);
        if (start.verdict != StartVerdict::go) return nullptr;
        auto job = std::make_unique<DecodeJob>();
        job->params.method = entry.method;
        job->params.flags = entry.flags;
        job->params.compressed_size = start.compressed_size;
        job->params.uncompressed_size = entry.uncompressed_size;
        job->data_at = start.data_at;
        job->decrypting = entry.encrypted();
        job->keys = start.keys;
        job->keep_output = settings_.options.output_mode != OUTPUT_TEST;
        job->crc_wide_form = settings_.crc_wide_form;
        job->input.resize(start.compressed_size);
        run_.archive.seek(start.data_at);
        job->input.resize(run_.archive.read(job->input.data(), start.compressed_size));
        DecodeJob* running = job.get();
        pool_.submit([running] { decode_member(*running); });
        return job;
    }

    void top_up() {
        while (next_ < members_.size() && pending_.size() < max_jobs_) {
            const uint64_t cost = cost_of(*members_[next_]);
            if (cost != 0 && !pending_.empty() && bytes_ + cost > AHEAD_LIMIT) break;
            std::unique_ptr<DecodeJob> job = cost != 0 ? start_job(*members_[next_]) : nullptr;
            const uint64_t held = job != nullptr ? cost : 0;
            bytes_ += held;
            pending_.push_back({next_, held, std::move(job)});
            ++next_;
        }
    }

    const RunSettings& settings_;
    RunState& run_;
    const std::vector<const ZipEntry*>& members_;
    const std::vector<Extent>& extents_;
    const size_t max_jobs_;
    size_t next_ = 0;
    uint64_t bytes_ = 0;
    std::deque<Pending> pending_;
    // Last, so that it goes first: jobs not started are dropped, running ones
    // finish before the memory they work in is freed.
    common::WorkPool pool_;
};

}  // namespace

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
    const unsigned threads = common::thread_count();
    if (threads == 1 || settings.options.page_console) {
        for (uint32_t i = 0; i < table.count; ++i) {
            if (select_entry(settings, *table.slots[i])) {
                extract_member(settings, run, stream, *table.slots[i], extents, nullptr);
            }
        }
    } else {
        std::vector<const ZipEntry*> members;
        for (uint32_t i = 0; i < table.count; ++i) {
            if (select_entry(settings, *table.slots[i])) members.push_back(table.slots[i]);
        }
        DecodeAhead ahead(settings, run, members, extents, threads);
        for (size_t k = 0; k < members.size(); ++k) {
            extract_member(settings, run, stream, *members[k], extents, ahead.take(k));
        }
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
