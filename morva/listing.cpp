// List: one table per directory of the selected entries; info: totals only.
#include "morva/listing.h"

#include "common/console.h"
#include "dos/files.h"
#include "morva/container.h"
#include "morva/errors.h"
#include "morva/messages.h"
#include "morva/run_state.h"
#include "morva/selection.h"

namespace morva {
namespace {

// Reads an archive's records in order and turns them into tables, a JSON document or bare totals.
// Both commands open the archive, read its header and loop on next_record until TAG_END, and each
// call leaves the current record in the shared archive_reader(). Listing filters entries through
// is_selected and sums per directory, while info takes every record and sums over the whole
// archive. After each entry skip_entry_data moves past the packed data, which has to happen before
// the next next_record.
void print_dashes() {
    common::console_repeat('-', 74);
    common::console_text("\n");
}

struct Stamp {
    int month, day, year, hours, minutes, seconds;
};

// Splits DOS packed stamps: seconds are stored in steps of two, years count from 1980 and are cut
// to two digits. Date 0x1A4F gives month 2, day 15 and year 13 + 80 = 93; a year field of 20 gives
// 100 % 100 = 0, shown as 00.
Stamp unpack(uint16_t date, uint16_t time) {
    return {(date >> 5) & 0x0F, date & 0x1F, ((date >> 9) + 80) % 100,
            time >> 11,         (time >> 5) & 0x3F, (time & 0x1F) * 2};
}

void print_entry_line(const EntryRecord& e) {
    char base[sizeof e.name] = {};
    const char* extension = "";
    unsigned i = 0;
    // The split is at the first dot, which is itself not shown: README.TXT gives README and TXT.
    // Base was zero-filled, so it stays terminated wherever the copy stops.
    for (; e.name[i] && e.name[i] != '.'; ++i) base[i] = e.name[i];
    if (e.name[i] == '.') extension = e.name + i + 1;
    common::console_format(text::LIST_NAME, common::printable_name(base).c_str(), common::printable_name(extension).c_str());
    if (e.is_directory()) {
        common::console_text(text::LIST_DIRECTORY);
    } else {
        common::console_format(text::LIST_SIZES, static_cast<unsigned long>(e.size),
                   static_cast<unsigned long>(e.packed_size));
    }
    // A clear bit shows as a dash, so the columns keep their places: attributes 0x21 print as
    // -a--o.
    auto letter = [&](uint16_t bit, char c) { return (e.attributes & bit) ? c : '-'; };
    Stamp s = unpack(e.date, e.time);
    common::console_format(text::LIST_REST, letter(0x10, 'd'),
               letter(0x20, 'a'), letter(0x04, 's'), letter(0x02, 'h'), letter(0x01, 'o'),
               s.month, s.day, s.year, s.hours, s.minutes, s.seconds, e.type,
               static_cast<unsigned long>(e.crc));
}

const char* type_word(uint8_t type) {
    return type == TYPE_STORED ? "Stored" : type == TYPE_COMPRESSED ? "Compressed" : "Unknown";
}

// Name, date and time go in as stored, without the printable_name and unpack steps of the printed
// table.
common::JsonEntry json_entry(const ArchiveReader& reader) {
    const EntryRecord& e = reader.entry;
    common::JsonEntry j;
    j.name = e.name;
    j.directory = std::string("\\") + reader.directory_path;
    j.size = e.size;
    j.packed_size = e.packed_size;
    j.method = type_word(e.type);
    // Keeps the number apart, since type_word calls every type but the two known ones Unknown.
    j.method_code = e.type;
    j.dos_date = e.date;
    j.dos_time = e.time;
    j.attributes = e.attributes;
    j.crc = e.crc;
    return j;
}

}  // namespace

// Needs open_archive and read_header to have run, as it uses the reader's handle and header. The
// date is that of the archive file itself, not of an entry.
void print_archive_date() {
    ArchiveReader& reader = archive_reader();
    dos::Result<dos::FileTime> stamp = dos::get_file_time(reader.handle);
    Stamp s = unpack(stamp.value.date, stamp.value.time);
    // The high four bits are the major number and the low four the minor: 0x12 prints as 1.2.
    uint8_t version = reader.header[5];
    common::console_format(text::ARCHIVE_DATE, s.month, s.day, s.year,
               s.hours, s.minutes, s.seconds, version >> 4, version & 0x0F);
}

void list_archive(const RunSettings& settings, const char* archive_path) {
    ArchiveReader& reader = archive_reader();
    open_archive(archive_path, dos::ACCESS_READ | dos::SHARE_DENY_WRITE);
    read_header();
    // A "--json" run fills its document with the same entries instead.
    common::JsonArchive* json = nullptr;
    // From here on a non-null json means that nothing is printed for this archive.
    if (std::optional<common::JsonListing>& document = run_state().json) {
        json = &document->add_archive(archive_path, "mrv");
    } else {
        common::console_format(text::LISTING_ARCHIVE, archive_path);
        print_archive_date();
    }
    // Counts the current directory only, and zero also means that its table is not yet begun. It
    // stays zero in a JSON run.
    uint16_t listed = 0;
    // Sums of 32-bit sizes pass 4 GB: they are kept and shown whole.
    uint64_t size_sum = 0;
    uint64_t packed_sum = 0;
    bool header_printed = false;
    for (;;) {
        uint16_t tag = next_record();
        // Either tag closes the table before it, so the last directory gets its totals before the
        // loop ends.
        if (tag == TAG_DIRECTORY || tag == TAG_END) {
            if (listed > 0 && json == nullptr) {
                print_dashes();
                common::console_format(text::LIST_TOTALS, listed, static_cast<unsigned long long>(size_sum),
                           static_cast<unsigned long long>(packed_sum));
            }
            if (tag == TAG_END) break;
            listed = 0;
            size_sum = packed_sum = 0;
            continue;
        }
        const EntryRecord& e = reader.entry;
        const bool selected = is_selected(settings, reader.directory_path, e.name);
        if (selected && json != nullptr) {
            json->entries.push_back(json_entry(reader));
        } else if (selected) {
            // The heading waits for the first selected entry, so a directory with none leaves no
            // trace in the output.
            if (listed == 0) {
                common::console_format(text::DIRECTORY_HEADING, common::printable_name(reader.directory_path).c_str());
                if (!header_printed) {
                    common::console_text(text::LIST_HEADING);
                    header_printed = true;
                }
                print_dashes();
            }
            print_entry_line(e);
            ++listed;
            size_sum += e.size;
            packed_sum += e.packed_size;
        }
        // Done for unselected entries too, or the next record would be looked for inside packed
        // data.
        skip_entry_data();
    }
    close_archive();
}

void archive_info(const char* archive_path) {
    ArchiveReader& reader = archive_reader();
    open_archive(archive_path, dos::ACCESS_READ | dos::SHARE_DENY_WRITE);
    read_header();
    common::console_format(text::ARCHIVE_INFO, archive_path);
    print_archive_date();
    int16_t directories = 0;
    int16_t files = 0;
    // 64 bits wide because the sizes added are 32-bit and their sum can pass 4 GB.
    uint64_t size_sum = 0;
    uint64_t packed_sum = 0;
    for (;;) {
        uint16_t tag = next_record();
        if (tag == TAG_END) break;
        if (tag == TAG_DIRECTORY) {
            ++directories;
            continue;
        }
        ++files;
        size_sum += reader.entry.size;
        packed_sum += reader.entry.packed_size;
        skip_entry_data();
    }
    common::console_format(text::INFO_COUNTS, directories, files);
    common::console_format(text::INFO_SIZES, static_cast<unsigned long long>(size_sum),
               static_cast<unsigned long long>(packed_sum));
    close_archive();
}

}  // namespace morva
