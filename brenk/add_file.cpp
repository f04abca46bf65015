// add_one_file, and the program's side of the coders: input through the input
// buffer, output through the output buffer, LZW spill into the compression
// temporary file, and the console.
#include "brenk/add_file.h"

#include <cstring>
#include <memory>
#include <string>

#include "brenk/archive.h"
#include "brenk/buffers.h"
#include "brenk/coders/coders.h"
#include "brenk/comment_area.h"
#include "brenk/comments.h"
#include "brenk/console_out.h"
#include "brenk/run_options.h"
#include "brenk/temp_files.h"

namespace brenk {
namespace {

constexpr size_t NAME_COLUMNS = 13;

class ProgramHost final : public Host {
public:
    std::size_t read_block(std::uint8_t* dst, std::size_t max) override { return brenk::read_block(dst, max); }
    bool near_end() const override { return brenk::near_end(); }
    void rewind_input(std::uint32_t file_length) override { input_rewind(file_length); }
    void seek_input_start() override { input_seek_start(); }
    std::size_t read_input_direct(std::uint8_t* dst, std::size_t max) override {
        return brenk::read_input_direct(dst, max);
    }

    void out_write(const std::uint8_t* bytes, std::size_t count) override { brenk::out_write(bytes, count); }
    std::uint32_t out_position() override { return brenk::out_position(); }
    void out_patch_u32(std::uint32_t position, std::uint32_t value) override {
        brenk::out_patch_u32(position, value);
    }
    void write_header(const EntryResult& fields) override {
        new_header.method_number = fields.method;
        new_header.size = fields.size;
        new_header.length = fields.length;
        new_header.crc = fields.crc;
        arc_write_header();
    }

    void temp_spill(const std::uint8_t* bytes, std::size_t count) override {
        if (!g_crunch_temp.is_open()) create_temp(g_crunch_temp);
        temp_file_write(g_crunch_temp, bytes, count);
    }
    void temp_rewind() override {
        if (g_crunch_temp.is_open()) temp_file_seek(g_crunch_temp, 0, dos::SEEK_FROM_START);
    }
    std::size_t temp_read(std::uint8_t* dst, std::size_t max) override {
        if (!g_crunch_temp.is_open()) return 0;
        const dos::Result<uint32_t> got = dos::read_file(g_crunch_temp.handle, dst, static_cast<uint32_t>(max));
        if (!got.ok()) fatal("Read error in file: ", drive_prefix(g_crunch_temp.path), g_crunch_temp.path);
        return got.value;
    }

    void put_text(std::string_view text) override { brenk::put_text(text); }
    void put_line(std::string_view text) override { brenk::put_line(text); }
    void put_ratio(std::uint32_t length, std::uint32_t size) override { brenk::put_ratio(length, size); }
};

CoderWorkAreas& coder_state() {
    static std::unique_ptr<CoderWorkAreas> state;
    if (!state) state = std::make_unique<CoderWorkAreas>(buffer_sizes().temporary);
    return *state;
}

std::string stored_name(const char* name) {
    std::string text = name;
    if (g_options.lower_case_names) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

void add_one_file(FileListEntry* entry) {
    if (entry == nullptr) return;
    const std::string path = entry_path(*entry);

    const dos::Result<dos::Handle> opened = dos::open_file(path.c_str(), dos::ACCESS_READ | g_options.share_mode);
    if (!opened.ok()) {
        warn("Can't open: ", path);
        mark_done(*entry);
        return;
    }
    const dos::Handle file = opened.value;
    const dos::Result<dos::FileTime> when = dos::get_file_time(file);
    new_header.stamp = when.ok() ? make_stamp(when.value.date, when.value.time) : 0;

    switch (arc_merge_to(entry->name)) {
        case MERGE_NEW:
            if (g_options.freshen_only) {
                mark_done(*entry);
                dos::close_file(file);
                return;
            }
            put_text("Adding:   ");
            break;
        case MERGE_REPLACE:
            put_text("Updating: ");
            break;
        case MERGE_KEPT:
            // The archive keeps its own entry: this file's bytes are not in the
            // new archive, so a move must not delete it.
            mark_done(*entry);
            dos::close_file(file);
            return;
    }

    ++g_files_added;
    const std::string name = stored_name(entry->name);
    set_header_name(new_header, name.c_str());
    put_name(name);
    put_spaces(name.size() < NAME_COLUMNS ? NAME_COLUMNS - name.size() : 0);

    input_begin(file, path.c_str());
    FileOptions options;
    options.squash_disabled = g_options.squash_disabled;
    options.large_file = (entry->flags & LIST_LARGE) != 0;
    options.huge_file = (entry->flags & LIST_HUGE) != 0;
    options.password = g_options.password;
    ProgramHost host;
    const EntryResult added = compress_file(host, options, coder_state());
    // The archive is consistent with what was read, yet it may not be what the
    // user meant to keep: say so, and the run ends with 1.
    if (added.file_changed) warn("File changed while it was read: ", path);

    remove_temp(g_crunch_temp);
    dos::close_file(file);

    if (g_options.comment_files) ask_comment();
    collect_comment();
}

}  // namespace brenk
