// Output files under a temporary name, and the registry the clean-up walks.
//
// A Ctrl-Break is acted on only when a DOS call starts, so the registry and the
// flags are always up to date when the break handler looks: each is set between
// two DOS calls, before the call that could be interrupted.
#include "common/output_file.h"

#include <vector>

#include "common/archive_names.h"
#include "dos/devices.h"

namespace common {

namespace {

constexpr int MAX_OPEN_OUTPUT_FILES = 32;
OutputFile* g_open_files[MAX_OPEN_OUTPUT_FILES] = {};

int free_slot() {
    for (int i = 0; i < MAX_OPEN_OUTPUT_FILES; ++i)
        if (g_open_files[i] == nullptr) return i;
    return -1;
}

void remove_file(const char* path) {
    if (dos::delete_file(path) == dos::ERROR_ACCESS_DENIED) {
        // Created with the read-only attribute: clear it to remove the file.
        (void)dos::set_attributes(path, 0);
        (void)dos::delete_file(path);
    }
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

dos::Error OutputFile::open(const char* target, const OutputFileOptions& options) {
    discard();
    const int slot = free_slot();
    if (slot < 0) return dos::ERROR_TOO_MANY_OPEN_FILES;
    target_ = target;
    closed_ = false;
    device_ = dos::is_device_name(target);

    dos::Result<dos::Handle> created;
    if (device_) {
        temporary_ = target_;
        created = dos::create_file(target, options.attributes);
    } else {
        if (options.refuse_read_only_target) {
            const dos::Result<uint8_t> existing = dos::get_attributes(target);
            if (existing.ok() && (existing.value & (dos::ATTR_READ_ONLY | dos::ATTR_DIRECTORY)) != 0)
                return dos::ERROR_ACCESS_DENIED;
        }
        const std::string directory = options.directory != nullptr
                                          ? std::string(options.directory)
                                          : target_.substr(0, directory_part_length(target, ":\\/"));
        created.error = dos::ERROR_FILE_EXISTS;
        if (options.temporary_name != nullptr) {
            temporary_ = directory + options.temporary_name;
            created = dos::create_new_file(temporary_.c_str(), options.attributes, options.share);
        }
        if (created.error == dos::ERROR_FILE_EXISTS) {
            std::vector<char> path(directory.begin(), directory.end());
            path.resize(directory.size() + 16, '\0');
            created = dos::create_unique_file(path.data(), options.attributes, options.share);
            if (created.ok()) temporary_ = path.data();
        }
    }
    if (!created.ok()) return created.error;
    // No DOS call between the create and the registration.
    handle_ = created.value;
    g_open_files[slot] = this;
    registered_ = true;
    return dos::ERROR_NONE;
}

dos::Error OutputFile::write(const void* bytes, uint32_t count) {
    // A write of no bytes would truncate the file in DOS.
    if (count == 0) return dos::ERROR_NONE;
    const dos::Result<uint32_t> written = dos::write_file(handle_, bytes, count);
    if (!written.ok()) return written.error;
    return written.value < count ? dos::ERROR_DISK_FULL : dos::ERROR_NONE;
}

dos::Error OutputFile::close() {
    if (!registered_) return dos::ERROR_INVALID_HANDLE;
    if (closed_) return dos::ERROR_NONE;
    closed_ = true;
    return dos::close_file(handle_);
}

dos::Error OutputFile::commit() {
    if (!registered_) return dos::ERROR_INVALID_HANDLE;
    const dos::Error closed = close();
    if (closed != dos::ERROR_NONE) return closed;
    if (!device_) {
        const dos::Error renamed = dos::replace_file(temporary_.c_str(), target_.c_str());
        if (renamed != dos::ERROR_NONE) return renamed;
    }
    unregister();
    return dos::ERROR_NONE;
}

void OutputFile::discard() {
    if (!registered_) return;
    // Marked closed before the close: if a Ctrl-Break handler runs inside it and
    // discards this file again, it goes straight to the removal.
    if (!closed_) {
        closed_ = true;
        (void)dos::close_file(handle_);
    }
    if (!device_) remove_file(temporary_.c_str());
    unregister();
}

void OutputFile::keep() { unregister(); }

void OutputFile::unregister() {
    for (OutputFile*& entry : g_open_files)
        if (entry == this) entry = nullptr;
    registered_ = false;
}

void discard_all_output_files() {
    for (OutputFile* entry : g_open_files)
        if (entry != nullptr) entry->discard();
}

}  // namespace common
