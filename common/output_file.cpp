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

// A file at `path` that another handle has open: a probe that wants it alone is
// refused. A probe that gets it closes it again at once.
bool held_elsewhere(const std::string& path) {
    const dos::Result<dos::Handle> probe = dos::open_file(path.c_str(), dos::ACCESS_READ | dos::SHARE_DENY_ALL);
    if (probe.ok()) (void)dos::close_file(probe.value);
    return probe.error == dos::ERROR_SHARING_VIOLATION;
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
        created = create_temporary(directory, options);
    }
    return take(slot, created, options);
}

dos::Error OutputFile::open_scratch(const OutputFileOptions& options) {
    discard();
    const int slot = free_slot();
    if (slot < 0) return dos::ERROR_TOO_MANY_OPEN_FILES;
    target_.clear();
    closed_ = false;
    device_ = false;
    return take(slot, create_temporary(options.directory != nullptr ? options.directory : "", options), options);
}

dos::Result<dos::Handle> OutputFile::create_temporary(const std::string& directory, const OutputFileOptions& options) {
    dos::Result<dos::Handle> created{0, dos::ERROR_FILE_EXISTS};
    if (options.temporary_name != nullptr) {
        const std::string first = directory + options.temporary_name;
        const int names = options.numbered_names ? 11 : 1;
        for (int k = 0; k < names && created.error == dos::ERROR_FILE_EXISTS; ++k) {
            temporary_ = first;
            if (k > 0) temporary_.back() = static_cast<char>('0' + k - 1);
            created = dos::create_new_file(temporary_.c_str(), options.attributes, options.share);
            if (created.error == dos::ERROR_FILE_EXISTS && options.refuse_held_name && held_elsewhere(temporary_))
                return {0, dos::ERROR_SHARING_VIOLATION};
        }
    }
    if (created.error == dos::ERROR_FILE_EXISTS) {
        // The layer appends the name to the directory; on failure it stays as it was.
        std::vector<char> path(directory.begin(), directory.end());
        path.resize(directory.size() + 16, '\0');
        created = dos::create_unique_file(path.data(), options.attributes, options.share);
        temporary_ = path.data();
    }
    return created;
}

dos::Error OutputFile::take(int slot, dos::Result<dos::Handle> created, const OutputFileOptions& options) {
    if (!created.ok()) return created.error;
    // No DOS call between the create and the registration.
    handle_ = created.value;
    g_open_files[slot] = this;
    registered_ = true;
    final_ = false;
    if (options.hold && !device_) {
        const dos::Result<dos::Handle> held =
            dos::open_file(temporary_.c_str(), dos::ACCESS_READ | dos::SHARE_DENY_NONE);
        if (held.ok()) hold_ = held.value;
    }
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

dos::Error OutputFile::commit(bool over_existing) {
    if (!registered_ || target_.empty()) return dos::ERROR_INVALID_HANDLE;
    const dos::Error closed = close();
    if (closed != dos::ERROR_NONE) return closed;
    if (!device_) {
        // Renamed while still held: no moment in which another run finds the
        // name free.
        const dos::Error renamed = over_existing ? dos::replace_file(temporary_.c_str(), target_.c_str())
                                                 : dos::rename_file(temporary_.c_str(), target_.c_str());
        if (renamed != dos::ERROR_NONE) return renamed;
    }
    release_hold();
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
    // The file can only be removed once no handle holds it.
    release_hold();
    if (!device_) remove_file(temporary_.c_str());
    unregister();
}

void OutputFile::keep() {
    release_hold();
    unregister();
}

void OutputFile::release_hold() {
    // Cleared before the close, for a break handler that runs inside it.
    const dos::Handle held = hold_;
    hold_ = 0;
    if (held != 0) (void)dos::close_file(held);
}

void OutputFile::unregister() {
    for (OutputFile*& entry : g_open_files)
        if (entry == this) entry = nullptr;
    registered_ = false;
}

void discard_all_output_files() {
    for (OutputFile* entry : g_open_files)
        if (entry != nullptr && !entry->is_final()) entry->discard();
}

}  // namespace common
