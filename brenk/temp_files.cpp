// Temporary files, the work file, clean-up and the Ctrl-Break handler.
#include "brenk/temp_files.h"

#include <cstring>

#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/run_state.h"
#include "common/archive_names.h"
#include "common/output_file.h"
#include "common/run_end.h"
#include "dos/devices.h"
#include "dos/system.h"

namespace brenk {

namespace {

const char* setting(const char* name) {
    const char* value = dos::get_environment(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

[[noreturn]] void cannot_create(RunState& run, const std::string& path) {
    fatal(run, text::CANT_CREATE, drive_prefix(path), path);
}

// A unique name in the directory (the layer appends it to the path).
dos::Result<dos::Handle> create_unique_in(const std::string& directory, std::string& path) {
    char buffer[512];
    path = directory;
    if (directory.size() + 14 > sizeof buffer) return {0, dos::ERROR_PATH_NOT_FOUND};
    std::memcpy(buffer, directory.c_str(), directory.size() + 1);
    const dos::Result<dos::Handle> made = dos::create_unique_file(buffer, 0);
    path = buffer;
    return made;
}

}  // namespace

void make_temp_names(TempFiles& files) {
    const char* value = nullptr;
    for (const char* name : {"BRENKTMP", "VOMARTMP", "ARCTEMP", "TMP"}) {
        value = setting(name);
        if (value != nullptr) break;
    }
    files.dir = value != nullptr ? add_slash(to_slashes(value)) : std::string("./");
}

void create_temp(RunState& run, TempFile& file) {
    remove_temp(file);
    if (run.options.fixed_temp_names && file.fixed_name != nullptr) {
        // The fixed name when it is free; a file that is there (another run's,
        // or a planted link) is never opened, and a unique name is taken instead.
        const std::string path = run.temp.dir + file.fixed_name;
        const dos::Result<dos::Handle> made = dos::create_new_file(path.c_str(), 0);
        if (made.ok()) {
            file.handle = made.value;
            file.path = path;
            return;
        }
        if (made.error != dos::ERROR_FILE_EXISTS) cannot_create(run, path);
    }
    std::string path;
    const dos::Result<dos::Handle> made = create_unique_in(run.temp.dir, path);
    if (!made.ok()) cannot_create(run, path);
    file.handle = made.value;
    file.path = path;
}

namespace {

void release_lock(TempFile& file) {
    if (file.lock != 0) dos::close_file(file.lock);
    file.lock = 0;
}

}  // namespace

void remove_temp(TempFile& file) {
    if (file.handle != 0) {
        dos::close_file(file.handle);
        file.handle = 0;
    }
    release_lock(file);
    if (!file.path.empty()) {
        dos::delete_file(file.path.c_str());
        file.path.clear();
    }
}

void temp_file_write(RunState& run, TempFile& file, const void* bytes, size_t count) {
    const dos::Result<uint32_t> written = dos::write_file(file.handle, bytes, static_cast<uint32_t>(count));
    if (!written.ok() || written.value != count) fatal(run, text::DISK_FULL, drive_prefix(file.path), file.path);
}

uint32_t temp_file_seek(RunState& run, TempFile& file, int32_t offset, dos::SeekOrigin origin) {
    const dos::Result<uint32_t> moved = dos::seek_file(file.handle, offset, origin);
    if (!moved.ok()) fatal(run, text::SEEK_ERROR, drive_prefix(file.path), file.path);
    return moved.value;
}

std::string work_archive_path(const RunOptions& options) {
    std::string path = options.use_work_dir
                           ? (options.work_dir.empty() ? std::string() : add_slash(options.work_dir)) +
                                 options.archive_base_name
                           : options.archive_name;
    const size_t name_start = common::directory_part_length(path.c_str(), "/:");
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot >= name_start) path.erase(dot);
    return path + ".$$$";
}

void create_work_file(RunState& run) {
    // The work name, then ".$$0" to ".$$9" when a file that no run holds
    // (left by a killed run, or planted) is in the way, then a unique name.
    // What is there is never opened for writing nor removed; a name that
    // another run holds means that run is changing this archive: stop before
    // reading anything, so neither run loses the other's work.
    const std::string first = work_archive_path(run.options);
    if (dos::is_device_name(first.c_str())) cannot_create(run, first);
    const std::string stem = first.substr(0, first.size() - 3);
    std::string path;
    dos::Result<dos::Handle> made{0, dos::ERROR_FILE_EXISTS};
    for (int k = -1; k < 10 && made.error == dos::ERROR_FILE_EXISTS; ++k) {
        path = k < 0 ? first : stem + "$$" + static_cast<char>('0' + k);
        made = dos::create_new_file(path.c_str(), 0);
        if (made.error != dos::ERROR_FILE_EXISTS) break;
        const dos::Result<dos::Handle> probe = dos::open_file(path.c_str(), dos::ACCESS_READ | dos::SHARE_DENY_ALL);
        if (probe.error == dos::ERROR_SHARING_VIOLATION) {
            fatal(run, run.options.archive_name, text::BEING_CHANGED, path + text::WORK_FILE_END);
        }
        if (probe.ok()) dos::close_file(probe.value);
    }
    if (made.error == dos::ERROR_FILE_EXISTS) {
        made = create_unique_in(first.substr(0, common::directory_part_length(first.c_str(), "/:")), path);
    }
    if (!made.ok()) cannot_create(run, path);
    TempFile& work = run.temp.work;
    work.handle = made.value;
    work.path = path;
    const dos::Result<dos::Handle> lock = dos::open_file(path.c_str(), dos::ACCESS_READ | dos::SHARE_DENY_NONE);
    if (lock.ok()) work.lock = lock.value;
}

void close_work_file(TempFiles& files) {
    if (files.work.handle != 0) dos::close_file(files.work.handle);
    files.work.handle = 0;
}

void forget_work_file(TempFiles& files) {
    close_work_file(files);
    release_lock(files.work);
    files.work.path.clear();
}

std::string drive_prefix(const std::string& path) {
    if (path.find(':') != std::string::npos) return {};
    return std::string(1, static_cast<char>('A' + dos::current_drive())) + ":";
}

int cleanup_files(TempFiles& files) {
    if (files.final_phase) return 0;
    remove_temp(files.work);
    remove_temporary_files(files);
    return 1;
}

void remove_temporary_files(TempFiles& files) {
    remove_temp(files.crunch);
    remove_temp(files.comment);
    remove_temp(files.list);
    common::discard_all_output_files();
}

namespace {

// The run the break handler ends: the one pointer kept outside the run
// record, since the layer calls the handler without any context.
RunState* g_break_run = nullptr;

// The end of a run that a Ctrl-Break interrupted: fatal's clean-up, no
// message, exit code 1.
[[noreturn]] void end_by_break() {
    cleanup_files(g_break_run->temp);
    end_run(1);
}

bool on_break() {
    // A break while fatal cleans up, or while the old archive is being
    // replaced, is ignored: both run to their end.
    const RunState& run = *g_break_run;
    return common::handle_break(run.console.ending || run.temp.final_phase, &end_by_break);
}

}  // namespace

void install_break_handler(RunState& run) {
    g_break_run = &run;
    dos::set_break_handler(on_break);
}

}  // namespace brenk
