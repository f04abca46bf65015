// Output targets: a new file (with the overwrite rules, directories made on
// demand, attributes and volume labels), the console, a printer device, or none.
//
// A file is only ever created inside the destination: a member name that is
// absolute, names a drive or a device, or climbs with ".." is refused, and so is
// a path that a symbolic link would carry outside. A member file is written under
// a temporary name and takes its own name when it is closed, so a run that ends
// early leaves no partial file, an existing file is replaced only by a complete
// one, and a link at the file's place (a hard link, or a symbolic one that stays
// inside) is replaced, never written through.
#include <cstring>
#include <string_view>

#include "common/console.h"
#include "common/output_file.h"
#include "dos/containment.h"
#include "dos/devices.h"
#include "dos/files.h"
#include "dos/search.h"
#include "dos/system.h"
#include "unkavro/channel.h"
#include "unkavro/extraction.h"
#include "unkavro/member_data.h"
#include "unkavro/messages.h"
#include "unkavro/options.h"
#include "unkavro/run_state.h"

namespace unkavro {

namespace {

constexpr uint8_t CREATE_ATTRIBUTE_LIMIT = 0x27;  // read-only, hidden, system, archive
constexpr uint16_t FOREIGN_HOST = 256;            // version made by: not a DOS system

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A device name (CON, NUL, PRN, AUX, COMn, LPTn, with or without extension).
bool device_part(std::string_view part) {
    char text[16];
    if (part.empty() || part.size() >= sizeof text) return false;
    part.copy(text, part.size());
    text[part.size()] = '\0';
    return dos::is_device_name(text);
}

// A name that could reach outside the directory it is written to, or one with a
// device name in any of its parts: its bytes would go to the screen, a printer
// or nowhere, while the run reported the member as extracted.
bool unsafe_name(std::string_view name) {
    if (name.find('\0') != std::string_view::npos || name.find(':') != std::string_view::npos) return true;
    if (!name.empty() && is_separator(name.front())) return true;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || is_separator(name[i])) {
            const std::string_view part = name.substr(start, i - start);
            if (part == ".." || device_part(part)) return true;
            start = i + 1;
        }
    }
    return false;
}

void warn_name(RunState& run, const char* message, const char* name, uint32_t length) {
    report_warning(run, message);
    write_name(name, length);
    write_line_end();
}

const char* containment_root(const char* prefix) { return prefix[0] == '\0' ? "." : prefix; }

// The ZIP attribute word as DOS attributes.
uint16_t member_attributes(const ZipEntry& entry) {
    return entry.version_made_by < FOREIGN_HOST ? static_cast<uint16_t>(entry.external_attributes)
                                                : static_cast<uint16_t>(dos::ATTR_ARCHIVE);
}

bool file_exists(const char* path, dos::FindData& found) {
    if (std::strpbrk(path, "*?") != nullptr) return false;
    if (dos::find_first(path, dos::ATTR_READ_ONLY | dos::ATTR_HIDDEN | dos::ATTR_SYSTEM, found) != dos::ERROR_NONE) {
        return false;
    }
    dos::find_close(found);
    return true;
}

bool ask_overwrite(RunState& run, const char* path) {
    write_warning_lead();
    write_text(text::OVERWRITE_1);
    write_name(path);
    write_text(text::OVERWRITE_2);
    uint8_t key = common::prompt_key("ny", common::KeyCase::ignore, 'n');
    if (key == common::KEY_BREAK) key = 'n';
    if (key >= 'A' && key <= 'Z') key = static_cast<uint8_t>(key + ('a' - 'A'));
    write_char(static_cast<char>(key));
    write_line_end();
    // Declined by the end of input: the member is skipped, as after "n", but the
    // run does not end as if all were done.
    if (common::answered_by_end_of_input()) run.status.exit_status = 1;
    return key == 'y';
}

enum class Created { yes, no, unsafe };

Created try_create(MemberOutput& member_output, const char* root, uint8_t attributes) {
    if (!dos::path_stays_inside(root, member_output.path)) return Created::unsafe;
    if ((attributes & dos::ATTR_VOLUME) != 0) {
        // A volume label is set, not written: there is no file to replace.
        const dos::Result<dos::Handle> created = dos::create_file(member_output.path, attributes);
        if (!created.ok()) return Created::no;
        member_output.handle = created.value;
    } else {
        common::OutputFileOptions file_options;
        file_options.attributes = attributes;
        if (member_output.file.open(member_output.path, file_options) != dos::ERROR_NONE) return Created::no;
        member_output.handle = member_output.file.handle();
    }
    member_output.has_handle = true;
    member_output.is_file = true;
    return Created::yes;
}

bool open_printer(RunState& run, const ExtractOptions& options) {
    MemberOutput& member_output = run.output;
    const char* device = options.printer_device != nullptr ? options.printer_device : text::PRINTER_DEVICE;
    const uint8_t shared = dos::get_version().major >= 3 ? dos::SHARE_DENY_NONE : dos::SHARE_COMPAT;
    dos::Result<dos::Handle> opened = dos::open_file(device, dos::ACCESS_WRITE | shared);
    if (!opened.ok()) opened = dos::open_file(device, dos::ACCESS_WRITE);
    if (!opened.ok()) {
        report_warning(run, text::CANT_OPEN);
        write_text(device);
        write_line_end();
        return false;
    }
    member_output.handle = opened.value;
    member_output.has_handle = true;
    if (options.printer_mode != 0) {
        const dos::Result<uint16_t> info = dos::get_device_info(member_output.handle);
        if (info.ok()) {
            const uint16_t mode = options.printer_mode == 2 ? static_cast<uint16_t>(info.value | dos::DEVINFO_RAW)
                                                    : static_cast<uint16_t>(info.value & ~dos::DEVINFO_RAW);
            (void)dos::set_device_info(member_output.handle, mode);
        }
    }
    return true;
}

// A name ending in "/" that its member marks as a directory: by the directory
// attribute when it was made on DOS (where the attributes mean what they say),
// by the name alone when it was made elsewhere.
bool is_directory_entry(const ZipEntry& entry) {
    if (entry.name_length == 0 || entry.name()[entry.name_length - 1] != '/') return false;
    return entry.version_made_by >= FOREIGN_HOST || (entry.external_attributes & dos::ATTR_DIRECTORY) != 0;
}

// A directory entry ("tree/"): with paths kept its directory is made inside the
// destination, otherwise it is passed over. Neither writes a file or warns; only
// a directory that cannot be made, or only outside, is worth a warning.
void make_directory_entry(const RunSettings& settings, RunState& run, const ZipEntry& entry) {
    MemberOutput& member_output = run.output;
    if (!settings.options.keep_paths || settings.options.existing_only) return;
    const char* destination = settings.names.destination;
    const char* whole = reinterpret_cast<const char*>(entry.name());
    const std::string_view name(whole, entry.name_length);
    if (unsafe_name(name)) {
        warn_name(run, text::UNSAFE_PATH, whole, entry.name_length);
        return;
    }
    if (entry.name_lossy) {
        warn_name(run, text::NAME_NOT_DOS, whole, entry.name_length);
        return;
    }
    const size_t destination_length = std::strlen(destination);
    if (destination_length + name.size() >= sizeof member_output.path) {
        warn_name(run, text::NAME_TOO_LONG, whole, entry.name_length);
        return;
    }
    make_directories(settings.names, whole, entry.name_length);
    // The path of the directory itself, without its closing "/".
    std::memcpy(member_output.path, destination, destination_length);
    std::memcpy(member_output.path + destination_length, name.data(), name.size() - 1);
    member_output.path[destination_length + name.size() - 1] = '\0';
    if (!dos::path_stays_inside(containment_root(destination), member_output.path)) {
        warn_name(run, text::UNSAFE_PATH, whole, entry.name_length);
        return;
    }
    const dos::Result<uint8_t> made = dos::get_attributes(member_output.path);
    if (!made.ok() || (made.value & dos::ATTR_DIRECTORY) == 0) {
        report_warning(run, text::CANT_CREATE);
        write_name(member_output.path);
        write_line_end();
        return;
    }
    run.status.work_done = true;
}

bool open_file_output(const RunSettings& settings, RunState& run, const ZipEntry& entry) {
    MemberOutput& member_output = run.output;
    const ExtractOptions& options = settings.options;
    const char* destination = settings.names.destination;
    const char* whole = reinterpret_cast<const char*>(entry.name());
    std::string_view name(whole, entry.name_length);
    if (is_directory_entry(entry)) {
        make_directory_entry(settings, run, entry);
        return false;
    }
    if (!options.keep_paths) {
        const size_t slash = name.rfind('/');
        if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    }
    uint16_t attributes = member_attributes(entry);
    const bool label = (attributes & dos::ATTR_VOLUME) != 0;
    if (label && !options.restore_labels) return false;  // silently, whatever its name
    if (unsafe_name(name)) {
        warn_name(run, text::UNSAFE_PATH, whole, entry.name_length);
        return false;
    }
    if (entry.name_lossy) {
        warn_name(run, text::NAME_NOT_DOS, whole, entry.name_length);
        return false;
    }

    // A label goes to the drive of the destination: its drive letter and colon.
    char prefix[NAME_BUFFER] = {};
    if (!label) {
        std::strcpy(prefix, destination);
    } else if (destination[0] != '\0' && destination[1] == ':') {
        std::memcpy(prefix, destination, 2);
    }
    const size_t prefix_length = std::strlen(prefix);
    if (prefix_length + name.size() >= sizeof member_output.path) {
        warn_name(run, text::NAME_TOO_LONG, whole, entry.name_length);
        return false;
    }
    std::memcpy(member_output.path, prefix, prefix_length);
    std::memcpy(member_output.path + prefix_length, name.data(), name.size());
    member_output.path[prefix_length + name.size()] = '\0';

    if (!options.overwrite || options.newer_only) {
        dos::FindData found;
        if (!file_exists(member_output.path, found)) {
            if (options.existing_only) return false;
        } else if (options.newer_only) {
            const bool newer = entry.date > found.date || (entry.date == found.date && entry.time > found.time);
            if (!newer) return false;
        } else if (!ask_overwrite(run, member_output.path)) {
            return false;
        }
    }

    if (label) {
        const uint8_t drive = member_output.path[1] == ':' ? static_cast<uint8_t>((member_output.path[0] & ~0x20) - 'A' + 1) : 0;
        (void)dos::delete_volume_label(drive);
    } else {
        attributes &= options.attribute_mask;
    }
    const char* root = containment_root(prefix);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) attributes &= CREATE_ATTRIBUTE_LIMIT;
        Created result = try_create(member_output, root, static_cast<uint8_t>(attributes));
        if (result == Created::no && options.keep_paths) {
            make_directories(settings.names, whole, entry.name_length);
            result = try_create(member_output, root, static_cast<uint8_t>(attributes));
        }
        if (result == Created::yes) return true;
        if (result == Created::unsafe) {
            warn_name(run, text::UNSAFE_PATH, whole, entry.name_length);
            return false;
        }
    }
    report_warning(run, text::CANT_CREATE);
    write_name(member_output.path);
    write_line_end();
    return false;
}

}  // namespace

bool open_output(const RunSettings& settings, RunState& run, const ZipEntry& entry) {
    MemberOutput& member_output = run.output;
    const ExtractOptions& options = settings.options;
    member_output.has_handle = false;
    member_output.is_file = false;
    if (options.output_mode == OUTPUT_FILES) return open_file_output(settings, run, entry);

    if (entry.name_length >= sizeof member_output.path) {
        warn_name(run, text::NAME_TOO_LONG, reinterpret_cast<const char*>(entry.name()), entry.name_length);
        return false;
    }
    std::memcpy(member_output.path, entry.name(), entry.name_length);
    member_output.path[entry.name_length] = '\0';
    switch (options.output_mode) {
        case OUTPUT_CONSOLE:
            member_output.handle = common::console_handle();
            run.pager = Pager{};
            return true;
        case OUTPUT_PRINTER: return open_printer(run, options);
        default: return true;
    }
}

void close_output(const RunSettings& settings, RunState& run, const ZipEntry& entry) {
    MemberOutput& member_output = run.output;
    const ExtractOptions& options = settings.options;
    if (member_output.has_handle) {
        if (options.output_mode == OUTPUT_PRINTER && options.printer_mode < 2) {
            (void)dos::write_file(member_output.handle, text::PAGE_END, 2);
        }
        (void)dos::set_file_time(member_output.handle, dos::FileTime{entry.time, entry.date});
        if (!member_output.file.is_open()) {
            dos::close_file(member_output.handle);
        } else if (member_output.file.commit() != dos::ERROR_NONE) {
            member_output.file.discard();
            report_warning(run, text::CANT_CREATE);
            write_name(member_output.path);
            write_line_end();
        }
    }
    member_output.has_handle = false;
    member_output.is_file = false;
}

void make_directories(const RunNames& names, const char* name, uint32_t name_length) {
    char text[NAME_BUFFER * 2];
    const char* destination = names.destination;
    const size_t destination_length = std::strlen(destination);
    if (destination_length + name_length >= sizeof text) return;
    std::memcpy(text, destination, destination_length);
    std::memcpy(text + destination_length, name, name_length);
    text[destination_length + name_length] = '\0';
    // Only "/" splits the text here; a backslash in a member name makes no directory.
    size_t end = 0;  // just after the last "/"
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if (text[i] == '/') end = i + 1;
    }
    text[end] = '\0';
    const char* root = containment_root(destination);
    for (size_t i = 0; i < end; ++i) {
        if (text[i] != '/') continue;
        text[i] = '\0';
        // Directories of the destination itself are made as given; those of the
        // member only where they stay inside it.
        if (i < destination_length || dos::path_stays_inside(root, text)) (void)dos::make_directory(text);
        text[i] = '/';
    }
}

void discard_partial_output(MemberOutput& member_output) {
    if (member_output.file.is_open()) {
        member_output.file.discard();
    } else if (member_output.is_file && member_output.has_handle) {
        dos::close_file(member_output.handle);  // a volume label: nothing on disk to remove
    }
    member_output.has_handle = false;
    member_output.is_file = false;
}

}  // namespace unkavro
