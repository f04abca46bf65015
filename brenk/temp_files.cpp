// Temporary files, the work file, clean-up and the Ctrl-Break handler.
#include "brenk/temp_files.h"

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
    // The fixed name when it is free; a file that is there (another run's, or a
    // planted link) is never opened, and a unique name is taken instead.
    common::OutputFileOptions options;
    options.directory = run.temp.dir.c_str();
    if (run.options.fixed_temp_names) options.temporary_name = file.fixed_name;
    if (file.open_scratch(options) != dos::ERROR_NONE) cannot_create(run, file.temporary_path());
}

void remove_temp(TempFile& file) { file.discard(); }

void temp_file_write(RunState& run, TempFile& file, const void* bytes, size_t count) {
    if (file.write(bytes, static_cast<uint32_t>(count)) != dos::ERROR_NONE) {
        fatal(run, text::DISK_FULL, drive_prefix(file.path()), file.path());
    }
}

uint32_t temp_file_seek(RunState& run, TempFile& file, int32_t offset, dos::SeekOrigin origin) {
    const dos::Result<uint32_t> moved = dos::seek_file(file.handle(), offset, origin);
    if (!moved.ok()) fatal(run, text::SEEK_ERROR, drive_prefix(file.path()), file.path());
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
    const size_t name_at = common::directory_part_length(first.c_str(), "/:");
    const std::string directory = first.substr(0, name_at);
    const std::string name = first.substr(name_at);
    common::OutputFileOptions options;
    options.directory = directory.c_str();
    options.temporary_name = name.c_str();
    options.numbered_names = true;
    options.refuse_held_name = true;
    options.hold = true;
    options.refuse_read_only_target = false;  // the archive is replaced whatever it is
    TempFile& work = run.temp.work;
    const dos::Error opened = work.open(run.options.archive_name.c_str(), options);
    if (opened == dos::ERROR_SHARING_VIOLATION) {
        fatal(run, run.options.archive_name, text::BEING_CHANGED,
              std::string(work.temporary_path()) + text::WORK_FILE_END);
    }
    if (opened != dos::ERROR_NONE) cannot_create(run, work.temporary_path());
}

void set_final_phase(TempFiles& files, bool final) {
    files.final_phase = final;
    files.work.set_final(final);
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
