// The listing of the "V" command.
//
// Each selected entry gets one line: name, then either length, method, size
// and saving, or (with comments) the entry's comment, then date, time and CRC.
// The totals line lines up with the length, size and saving columns.
#include "brenk/listing.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "brenk/archive.h"
#include "brenk/comment_area.h"
#include "brenk/console_out.h"
#include "brenk/messages.h"
#include "brenk/pager.h"
#include "brenk/run_state.h"
#include "brenk/entry_pattern.h"

namespace brenk {

namespace {

// Codes 5 and 6 share one word, and a code without a case gets the unknown word. put_entry prints
// the result with no padding of its own, so the word's width fixes where the size column starts.
const char* method_word(uint8_t method) {
    switch (method) {
        case 2: return text::METHOD_STORED_WORD;
        case 3: return text::METHOD_PACKED_WORD;
        case 4: return text::METHOD_SQUEEZED_WORD;
        case 5:
        case 6: return text::METHOD_OLD_CRUNCHED_WORD;
        case 8: return text::METHOD_CRUNCHED_WORD;
        case 9: return text::METHOD_SQUASHED_WORD;
        default: return text::METHOD_UNKNOWN_WORD;
    }
}

void put_two_digits(unsigned value) {
    // The remainder keeps the text to two digits and the terminator, which is all the buffer
    // holds; a year value of 125 prints as 25.
    char text[3];
    std::snprintf(text, sizeof text, "%02u", value % 100);
    put_text(text);
}

// Pairs of dashes and spaces.
void put_rule(const unsigned (*pairs)[2], size_t count) {
    for (size_t i = 0; i < count; ++i) {
        put_dashes(pairs[i][0]);
        put_spaces(pairs[i][1]);
    }
}

void put_heading(RunState& run) {
    const bool comments = run.options.comment_files;
    end_list_line(run);
    put_text(text::LIST_FILENAME);
    put_spaces(8);
    if (comments) {
        put_text(text::LIST_COMMENT);
        put_spaces(29);
    } else {
        put_text(text::LIST_SIZES);
    }
    put_text(text::LIST_DATE);
    end_list_line(run);
    // The widths must agree with put_entry. The length dashes end at column 8+8+6 = 22, as do its
    // digits: a 13-wide name, one blank and eight positions from put_long8.
    static const unsigned plain[][2] = {{8, 8}, {6, 3}, {6, 4}, {6, 2}, {5, 4}, {4, 6}, {4, 4}, {3, 0}};
    static const unsigned with_comments[][2] = {{8, 8}, {32, 4}, {4, 6}, {4, 4}, {3, 0}};
    if (comments) {
        put_rule(with_comments, sizeof with_comments / sizeof with_comments[0]);
    } else {
        put_rule(plain, sizeof plain / sizeof plain[0]);
    }
    end_list_line(run);
}

void put_entry(const RunState& run, const EntryHeader& entry) {
    const bool comments = run.options.comment_files;
    const size_t name_length = strnlen(entry.name, MAX_NAME_LENGTH);
    put_name(std::string_view(entry.name, name_length));
    const size_t column = comments ? 16 : 13;
    // The subtraction is unsigned, so a name as wide as the column or wider must give 0 here
    // instead of wrapping to a huge count.
    put_spaces(name_length < column ? column - name_length : 0);
    if (comments) {
        put_name(std::string_view(run.comments.current, COMMENT_SIZE));
    } else {
        put_long8(entry.length);
        put_text(method_word(entry.method_number));
        put_long8(entry.size);
        put_char(' ');
        put_ratio(entry.length, entry.size);
        put_char(' ');
    }
    // Both are DOS packed values: the date holds years since 1980, month and day in 7, 4 and 5
    // bits, the time holds hours, minutes and two-second units in 5, 6 and 5. A date of 0x5A8F
    // gives 45, 4 and 15, printed as 04-15-25.
    const uint16_t date = stamp_date(entry.stamp);
    const uint16_t time = stamp_time(entry.stamp);
    put_spaces(2);
    put_two_digits(date >> 5 & 0x0F);
    put_char('-');
    put_two_digits(date & 0x1F);
    put_char('-');
    put_two_digits((date >> 9) + 80u);
    put_spaces(2);
    put_two_digits(time >> 11);
    put_char(':');
    put_two_digits(time >> 5 & 0x3F);
    put_char(':');
    put_two_digits((time & 0x1F) * 2u);
    put_spaces(2);
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", entry.crc);
    put_text(crc);
}

std::string trimmed_word(const char* word) {
    std::string_view w(word);
    while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
    while (!w.empty() && w.back() == ' ') w.remove_suffix(1);
    return std::string(w);
}

// Here size is the original length and packed_size the stored one. The name is copied byte for
// byte, without the "?" that put_name shows for control bytes, and the numeric code keeps apart
// methods that share a word.
common::JsonEntry json_entry(const RunState& run, const EntryHeader& entry) {
    common::JsonEntry j;
    j.name.assign(entry.name, strnlen(entry.name, MAX_NAME_LENGTH));
    j.size = entry.length;
    j.packed_size = entry.size;
    j.method = trimmed_word(method_word(entry.method_number));
    j.method_code = entry.method_number;
    j.dos_date = stamp_date(entry.stamp);
    j.dos_time = stamp_time(entry.stamp);
    j.crc = entry.crc;
    j.comment = trimmed_comment(run.comments.current);
    return j;
}

}  // namespace

void list_entries(RunState& run) {
    const EntryHeader& old_header = run.walk.old_header;
    // 64 bits: the entries of one archive can add up to more than 4 GiB.
    uint64_t total_length = 0;
    uint64_t total_size = 0;
    uint16_t listed_count = 0;
    bool listed_any = false;
    while (arc_read_header(run)) {
        // The data is passed over before the selection test, so unselected entries are skipped
        // too. The header fields are still read afterwards through old_header.
        arc_skip_data(run);
        if (!entry_selected(run)) continue;
        if (run.json != nullptr) {
            // The caller must already have added the archive's record, as back() needs one. JSON
            // mode prints no heading, totals or no-files message; an archive without matches just
            // gains no entries.
            run.json->archives.back().entries.push_back(json_entry(run, old_header));
            continue;
        }
        // The heading waits for the first match, so a listing without any shows only the message
        // below.
        if (!listed_any) put_heading(run);
        listed_any = true;
        put_entry(run, old_header);
        total_length += old_header.length;
        total_size += old_header.size;
        ++listed_count;
        // A true result ends the listing early; the totals are still printed and cover just the
        // entries shown so far.
        if (end_list_line(run)) break;
    }
    if (run.json != nullptr) return;
    if (!listed_any) {
        put_line(text::NO_FILES_FOUND);
        return;
    }
    static const unsigned closing[][2] = {{4, 12}, {6, 13}, {6, 2}, {5, 0}};
    put_rule(closing, sizeof closing / sizeof closing[0]);
    end_list_line(run);
    char count[8];
    std::snprintf(count, sizeof count, "%04u", static_cast<unsigned>(listed_count));
    put_text(count);
    put_spaces(9);
    put_long8(total_length);
    put_spaces(8);
    put_long8(total_size);
    put_char(' ');
    // The saving comes from the sums, not from averaging the lines: lengths 1000 and 100 with
    // sizes 500 and 100 give 600 * 100 / 1100 = 54, so 46%.
    put_ratio(total_length, total_size);
    end_list_line(run);
}

}  // namespace brenk
