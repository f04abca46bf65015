// The console writers: every text of the program goes through them to
// output_handle, unbuffered, with CR LF line ends written here.
//
// warn prints a message and returns; fatal removes the temporary files and the
// unfinished new archive, prints its message and ends the run with exit code 1.
// Names that come from the disk, a list file or an archive can hold any byte;
// the writers for them show control bytes as "?" so that a name never drives
// the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brenk {

struct RunState;

// What the run's messages have counted so far.
struct ConsoleState {
    // Warnings printed (and questions the end of input answered): a run with
    // one ends with exit code 1.
    uint32_t warnings = 0;
    // Set once fatal has begun: a Ctrl-Break then no longer interrupts it.
    bool ending = false;
    // Set for one archive of a "--json" listing of several: fatal then ends
    // that archive's listing only, by throwing ListingEnded to the loop over
    // the archives, instead of the run.
    bool fatal_ends_listing = false;
};

// What fatal throws when fatal_ends_listing is set, after its message.
struct ListingEnded {};

void put_text(std::string_view text);      // as it is, no line end
void put_line(std::string_view text);      // then CR LF
void put_line_end();                       // CR LF
void put_char(char c);
void put_spaces(size_t count);
void put_dashes(size_t count);
// A name or path from outside the program: control bytes (below 0x20, 0x7F)
// are shown as "?".
void put_name(std::string_view name);

// One space, the number right-aligned in eight positions (the last digit
// always shown), then two spaces: 11 characters. A number of 100,000,000 or
// more is shown whole, one or more positions wider.
void put_long8(uint64_t value);
// The saving of size against length: two digits (the tens a blank when 0) and
// "%". A length of 0 shows " 0%". Computed in 64 bits, so that sizes up to the
// totals of a whole archive give their true figure.
void put_ratio(uint64_t length, uint64_t size);

// "BRENK: ", the message, the name (control bytes as "?") and CR LF.
void warn(RunState& run, std::string_view message, std::string_view name);
// Cleans up (unless the archive's replacement has begun), then prints CR LF,
// "BRENK: ", the three texts and CR LF, and ends with exit code 1 (or throws
// ListingEnded, see ConsoleState).
[[noreturn]] void fatal(RunState& run, std::string_view a, std::string_view b = {}, std::string_view c = {});

// The same message for a name that found nothing under FILECHECK RELAXED: the
// run goes on and this alone does not make it fail.
void notice(std::string_view message, std::string_view name);
// A question that the end of input answered: counted as a warning.
void note_unanswered(RunState& run);

// Ends the run with an exit code (0, 1 or 36), closing every handle.
[[noreturn]] void end_run(uint8_t exit_code);

}  // namespace brenk
