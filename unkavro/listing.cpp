// Listing columns: sizes right-aligned in 7 columns (more when they need them),
// the method, the savings, date in the country format, time, and unless brief the
// CRC-32 and the attributes; totals are kept in 64 bits so they stay exact.
#include "unkavro/listing.h"

#include <cstdint>
#include <string>

#include "dos/system.h"
#include "unkavro/channel.h"
#include "unkavro/messages.h"
#include "unkavro/options.h"
#include "unkavro/run_state.h"
#include "unkavro/selection.h"
#include "unkavro/sorting.h"
#include "unkavro/zip_directory.h"

namespace unkavro {

namespace {

// Prints an archive's directory as a table, or collects it as JSON entries when the run has a JSON
// document. view_archive sorts the entry table in place, filters it through select_entry and hands
// each chosen entry to write_member_line or json_entry, adding up the totals on the way. The
// column widths are spread over write_heading, write_member_line and the totals, so a change in
// one has to be repeated in the others.
constexpr uint32_t ONE_MILLION = 1000000;
// The high byte of version_made_by is the host system, with 0 for MS-DOS. A value such as 0x0314
// (788) is therefore from another host, and its attribute bits are not read as DOS ones.
constexpr uint16_t FOREIGN_HOST = 256;

void write_heading(bool brief) {
    write_line_end();
    write_text(text::HEADING_1);
    if (!brief) {
        write_spaces(2);
        write_text(text::HEADING_2);
    }
    write_text(text::HEADING_3);
    write_line_end();
    write_spaces(1);
    write_hyphens(6);
    write_spaces(2);
    write_hyphens(6);
    write_spaces(3);
    write_hyphens(5);
    write_spaces(1);
    write_hyphens(5);
    write_spaces(3);
    write_hyphens(4);
    write_spaces(4);
    write_hyphens(4);
    write_spaces(1);
    // These two columns take 14 characters, as many as write_member_line adds when not brief.
    if (!brief) {
        write_spaces(2);
        write_hyphens(6);
        write_spaces(2);
        write_hyphens(4);
    }
    write_spaces(2);
    write_hyphens(4);
    write_line_end();
}

void write_method(const ZipEntry& e) {
    // From 1,000,000 up the size has seven digits and fills its whole column, so the blank that
    // parts it from the method must be written separately.
    const bool wide = e.compressed_size >= ONE_MILLION;
    switch (e.method) {
        case 0: write_text(text::METHOD_STORED); break;
        case 1: write_text(text::METHOD_SHRUNK); break;
        case 2:
        case 3:
        case 4:
        case 5:
            write_text(text::METHOD_REDUCED);
            // Methods 2 to 5 are reducing with factors 1 to 4, so method 5 prints a 4.
            write_digit(e.method - 1u);
            if (wide) write_spaces(1);
            break;
        case 6:
            write_text(text::METHOD_IMPLODED);
            if (wide) write_spaces(1);
            break;
        default: write_text(text::METHOD_UNKNOWN); break;
    }
}

// A DOS date holds the years since 1980 in bits 9-15, the month in bits 5-8 and the day in bits
// 0-4. 0x586F gives 44, 3 and 15: year (44 + 80) % 100 = 24, printed 03-15-24, or 15-03-24 and
// 24-03-15 in the other two orders.
void write_date(uint16_t date, dos::DateFormat format) {
    const uint32_t year = ((date >> 9) + 80u) % 100;
    const uint32_t month = (date >> 5) & 0x0F;
    const uint32_t day = date & 0x1F;
    uint32_t fields[3] = {month, day, year};
    if (format == dos::DATE_DMY) {
        fields[0] = day;
        fields[1] = month;
    } else if (format == dos::DATE_YMD) {
        fields[0] = year;
        fields[1] = month;
        fields[2] = day;
    }
    write_two_digits(fields[0]);
    write_char('-');
    write_two_digits(fields[1]);
    write_char('-');
    write_two_digits(fields[2]);
}

void write_attributes(const ZipEntry& e) {
    if (e.version_made_by >= FOREIGN_HOST) {
        write_text("---");
        return;
    }
    const uint16_t a = static_cast<uint16_t>(e.external_attributes);
    write_char((a & 0x04) ? 's' : '-');
    write_char((a & 0x02) ? 'h' : '-');
    // One column serves two bits: read-only wins, and the volume label shows only on an entry that
    // is not read-only.
    write_char((a & 0x01) ? 'r' : (a & 0x08) ? 'V' : 'w');
}

void write_member_line(const ZipEntry& e, dos::DateFormat format, bool brief) {
    write_number(e.uncompressed_size);
    write_spaces(2);
    write_method(e);
    write_number(e.compressed_size);
    write_spaces(2);
    write_percentage(e.compressed_size, e.uncompressed_size);
    write_spaces(2);
    write_date(e.date, format);
    write_spaces(2);
    // Hours are in the top five bits and minutes in the next six: 0x6DA0 gives 13:45. The seconds
    // below them are not shown.
    write_two_digits(e.time >> 11);
    write_char(':');
    write_two_digits((e.time >> 5) & 0x3F);
    write_spaces(2);
    if (!brief) {
        char hex[8];
        // Goes from the top four bits down, so leading zeros are kept. The array has no terminator
        // and is written by length.
        for (int i = 0; i < 8; ++i) hex[i] = text::HEX_DIGITS[(e.crc32 >> (28 - 4 * i)) & 0x0F];
        write_bytes(hex, 8);
        write_spaces(1);
        write_attributes(e);
        write_char(e.encrypted() ? '*' : ' ');
        write_spaces(1);
    }
    write_name(e.name(), e.name_length);
    write_line_end();
}

std::string method_word(uint16_t method) {
    switch (method) {
        case 0: return "Stored";
        case 1: return "Shrunk";
        case 2:
        case 3:
        case 4:
        case 5: return text::METHOD_REDUCED + std::to_string(method - 1);
        case 6: return text::METHOD_IMPLODED;
        default: return "Unknown";
    }
}

common::JsonEntry json_entry(const ZipEntry& e) {
    common::JsonEntry j;
    j.name.assign(reinterpret_cast<const char*>(e.name()), e.name_length);
    j.size = e.uncompressed_size;
    j.packed_size = e.compressed_size;
    j.method = method_word(e.method);
    j.method_code = e.method;
    j.dos_date = e.date;
    j.dos_time = e.time;
    // Attribute bits mean DOS attributes only in members made on a DOS-like host.
    j.attributes = e.version_made_by >= FOREIGN_HOST ? 0 : static_cast<uint8_t>(e.external_attributes);
    j.crc = e.crc32;
    j.encrypted = e.encrypted();
    // The entry keeps name, extra field and comment back to back, so the comment starts after the
    // first two. It is set even when its length is 0.
    j.comment.emplace(reinterpret_cast<const char*>(e.name() + e.name_length + e.extra_length), e.comment_length);
    return j;
}

}  // namespace

void view_archive(const RunSettings& settings, RunState& run) {
    const ExtractOptions& options = settings.options;
    EntryTable& table = run.directory.table;
    if (table.count == 0) return;
    sort_entries(table.slots, table.slots + table.count, comparator_for(options.sort_key));
    const dos::DateFormat format = dos::get_country_info().date_format;

    uint64_t total_size = 0;
    uint64_t total_compressed = 0;
    uint32_t listed = 0;
    for (uint32_t k = 0; k < table.count; ++k) {
        // Reversing only mirrors the index: with 5 entries, k = 0 reads slot 4.
        const ZipEntry& e = *table.slots[options.reverse ? table.count - 1 - k : k];
        if (!select_entry(settings, e)) continue;
        if (run.json != nullptr) {
            // The caller must have added this archive's element already, since entries go to the
            // last one.
            run.json->archives.back().entries.push_back(json_entry(e));
        } else {
            // The heading waits for the first selected member, so an archive without one prints
            // nothing.
            if (listed == 0) write_heading(options.brief);
            write_member_line(e, format, options.brief);
        }
        total_size += e.uncompressed_size;
        total_compressed += e.compressed_size;
        ++listed;
    }
    if (listed == 0) return;
    run.status.work_done = true;
    if (run.json != nullptr) return;

    // The difference of 14 is the CRC-32 (8), a blank, the attributes (3), the encryption mark and
    // a blank; it keeps the member count under the names.
    const uint32_t gap = options.brief ? 19 : 33;
    write_spaces(1);
    write_hyphens(6);
    write_spaces(10);
    write_hyphens(6);
    write_spaces(2);
    write_hyphens(3);
    write_spaces(gap);
    write_hyphens(7);
    write_line_end();
    write_number(total_size);
    write_spaces(9);
    write_number(total_compressed);
    write_spaces(2);
    write_percentage(total_compressed, total_size);
    write_spaces(gap);
    write_number(listed);
    write_line_end();
}

}  // namespace unkavro
