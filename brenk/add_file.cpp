// add_one_file, and the program's side of the coders: input through the input
// buffer, output through the output buffer, LZW spill into the compression
// temporary file, and the console.
#include "brenk/add_file.h"

#include <cstring>
#include <memory>
#include <string>

#include "brenk/add_ahead.h"
#include "brenk/archive.h"
#include "brenk/buffers.h"
#include "brenk/coders/coders.h"
#include "brenk/comment_area.h"
#include "brenk/comments.h"
#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "brenk/temp_files.h"

namespace brenk {
namespace {

// Shorter names are padded to this width: a 6-letter name gets 7 spaces, and a full 8.3 name of 12
// still gets one.
constexpr size_t NAME_COLUMNS = 13;

RunPointHook g_run_point_hook = nullptr;

class ProgramHost final : public Host {
public:
    explicit ProgramHost(RunState& run) : run_(run) {}

    std::size_t read_block(std::uint8_t* dst, std::size_t max) override { return brenk::read_block(run_, dst, max); }
    bool near_end() const override { return run_.buffers.near_end; }
    void rewind_input(std::uint32_t file_length) override {
        reach_run_point(RunPoint::SECOND_READING);
        input_rewind(run_, file_length);
    }
    void seek_input_start() override {
        reach_run_point(RunPoint::SECOND_READING);
        input_seek_start(run_);
    }
    std::size_t read_input_direct(std::uint8_t* dst, std::size_t max) override {
        return brenk::read_input_direct(run_, dst, max);
    }

    void out_write(const std::uint8_t* bytes, std::size_t count) override { brenk::out_write(run_, bytes, count); }
    std::uint32_t out_position() override { return brenk::out_position(run_); }
    void out_patch_u32(std::uint32_t position, std::uint32_t value) override {
        brenk::out_patch_u32(run_, position, value);
    }
    void write_header(const EntryResult& fields) override {
        EntryHeader& header = run_.walk.new_header;
        header.method_number = fields.method;
        header.size = fields.size;
        header.length = fields.length;
        header.crc = fields.crc;
        arc_write_header(run_);
    }

    void temp_spill(const std::uint8_t* bytes, std::size_t count) override {
        TempFile& crunch = run_.temp.crunch;
        if (!crunch.is_open()) create_temp(run_, crunch);
        temp_file_write(run_, crunch, bytes, count);
    }
    void temp_rewind() override {
        TempFile& crunch = run_.temp.crunch;
        if (crunch.is_open()) temp_file_seek(run_, crunch, 0, dos::SEEK_FROM_START);
    }
    std::size_t temp_read(std::uint8_t* dst, std::size_t max) override {
        const TempFile& crunch = run_.temp.crunch;
        if (!crunch.is_open()) return 0;
        const dos::Result<uint32_t> got = dos::read_file(crunch.handle(), dst, static_cast<uint32_t>(max));
        if (!got.ok()) fatal(run_, text::READ_ERROR, drive_prefix(crunch.path()), crunch.path());
        return got.value;
    }

    void put_text(std::string_view text) override { brenk::put_text(text); }
    void put_line(std::string_view text) override { brenk::put_line(text); }
    void put_ratio(std::uint32_t length, std::uint32_t size) override { brenk::put_ratio(length, size); }

private:
    RunState& run_;
};

// The coders' work areas live for the whole run; they are sized from the
// buffers, so they are made with the first file that is compressed.
CoderWorkAreas& coder_areas(RunState& run) {
    if (!run.coder_areas) run.coder_areas = std::make_unique<CoderWorkAreas>(run.buffers.sizes.temporary);
    return *run.coder_areas;
}

std::string stored_name(const RunOptions& options, const char* name) {
    std::string text = name;
    if (options.lower_case_names) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

void set_run_point_hook(RunPointHook hook) { g_run_point_hook = hook; }

void reach_run_point(RunPoint point) {
    if (g_run_point_hook != nullptr) g_run_point_hook(point);
}

void add_one_file(RunState& run, FileListEntry* entry) {
    if (entry == nullptr) return;
    const RunOptions& o = run.options;
    EntryHeader& new_header = run.walk.new_header;
    const std::string path = entry_path(run.files, *entry);

    const dos::Result<dos::Handle> opened = dos::open_file(path.c_str(), dos::ACCESS_READ | o.share_mode);
    if (!opened.ok()) {
        warn(run, text::CANT_OPEN, path);
        mark_done(*entry);
        return;
    }
    const dos::Handle file = opened.value;
    const dos::Result<dos::FileTime> when = dos::get_file_time(file);
    new_header.stamp = when.ok() ? make_stamp(when.value.date, when.value.time) : 0;

    switch (arc_merge_to(run, entry->name)) {
        case MERGE_NEW:
            if (o.freshen_only) {
                mark_done(*entry);
                dos::close_file(file);
                return;
            }
            put_text(text::ADDING);
            break;
        case MERGE_REPLACE:
            put_text(text::UPDATING);
            break;
        case MERGE_KEPT:
            // The archive keeps its own entry: this file's bytes are not in the
            // new archive, so a move must not delete it.
            mark_done(*entry);
            dos::close_file(file);
            return;
    }

    ++run.files_added;
    const std::string name = stored_name(o, entry->name);
    set_header_name(new_header, name.c_str());
    put_name(name);
    put_spaces(name.size() < NAME_COLUMNS ? NAME_COLUMNS - name.size() : 0);

    input_begin(run.buffers, file, path.c_str());
    FileOptions options;
    options.squash_disabled = o.squash_disabled;
    options.large_file = (entry->flags & LIST_LARGE) != 0;
    options.huge_file = (entry->flags & LIST_HUGE) != 0;
    options.password = o.password;
    ProgramHost host(run);
    EntryResult added;
    const AheadOutcome ahead = add_from_ahead(run, path, file, host, coder_areas(run), added);
    if (ahead != AheadOutcome::replayed) added = compress_file(host, options, coder_areas(run));
    if (ahead == AheadOutcome::changed) added.file_changed = true;
    // The archive is consistent with what was read, yet it may not be what the
    // user meant to keep: say so, and the run ends with 1. The file may hold
    // newer bytes than the entry, so it is kept like a file that was not
    // added: a move leaves it, incremental add leaves its archive attribute.
    if (added.file_changed) {
        warn(run, text::FILE_CHANGED, path);
        mark_done(*entry);
    }

    remove_temp(run.temp.crunch);
    dos::close_file(file);

    if (o.comment_files) ask_comment(run);
    collect_comment(run);
}

}  // namespace brenk
