// The warning and fatal paths, the Ctrl-Break handler and ask_yes_no.
#include "morva/errors.h"
#include "morva/messages.h"

#include <cstdlib>

#include "common/console.h"
#include "common/output_file.h"
#include "common/run_end.h"
#include "dos/system.h"
#include "morva/command_line.h"
#include "morva/memory_blocks.h"
#include "morva/run_state.h"

namespace morva {
namespace {

// The shared last step of fatal and finish_run, so both leave through the same end_run call and
// differ only in the exit code.
[[noreturn]] void end_program(uint8_t code) { common::end_run(code, ERR_DISK_FULL); }

// Takes no arguments so that on_ctrl_break can pass it on as a plain function pointer; ending
// through fatal gives a break the same clean-up as an error, with exit code 1.
void end_by_break() { fatal(ERR_BREAK); }

// A null arg becomes an empty string, because the formatted messages pass it on as their text
// argument and warn has none to give.
void print_message(uint16_t number, const char* arg) {
    const char* a = arg ? arg : "";
    switch (number) {
        // These numbers are silent here, but fatal still cleans up and exits with them.
        case ERR_NONE: case ERR_NOT_CONFIRMED: case EXIT_ENTRIES_FAILED: break;
        case ERR_BREAK: common::console_text(text::BREAK_DETECTED); break;
        case ERR_HELP: case ERR_NO_COMMAND: print_usage(); break;
        case ERR_INVALID_COMMAND: common::console_format(text::INVALID_COMMAND, a); break;
        case ERR_UNKNOWN_SWITCH: common::console_format(text::UNKNOWN_SWITCH, a); break;
        case ERR_NO_ARCHIVE: common::console_text(text::NO_ARCHIVE); break;
        case ERR_CREATE: common::console_format(text::CREATE_FAILED, a); break;
        case ERR_OPEN: common::console_format(text::OPEN_FAILED, a); break;
        case ERR_CLOSE: common::console_text(text::CLOSE_FAILED); break;
        case ERR_SEEK: common::console_text(text::SEEK_FAILED); break;
        case ERR_READ: common::console_text(text::READ_FAILED); break;
        case ERR_WRITE: common::console_text(text::WRITE_FAILED); break;
        case ERR_DELETE: common::console_text(text::DELETE_FAILED); break;
        case ERR_RENAME: common::console_text(text::RENAME_FAILED); break;
        case ERR_MEMORY:
            // A paragraph is 16 bytes, so 0x1000 free paragraphs are reported as 65,536 bytes.
            common::console_format(text::NO_MEMORY,
                       static_cast<unsigned long>(dos::largest_free_paragraphs()) * 16UL);
            break;
        case ERR_TOO_MANY_FILES: common::console_text(text::TOO_MANY_FILES); break;
        case ERR_FILE_NOT_FOUND: common::console_text(text::FILE_NOT_FOUND); break;
        case ERR_DIRECTORY_NOT_FOUND: common::console_text(text::DIRECTORY_NOT_FOUND); break;
        case ERR_NOT_MRV: common::console_text(text::NOT_MRV); break;
        case ERR_ARCHIVE_NOT_FOUND: common::console_text(text::ARCHIVE_NOT_FOUND); break;
        case ERR_DAMAGED: common::console_text(text::DAMAGED); break;
        case ERR_NAME_CLASH: common::console_format(text::NAME_CLASH, a); break;
        case ERR_DISK_FULL: common::console_text(text::DISK_FULL); break;
        case ERR_TOO_MANY_NAMES: common::console_text(text::TOO_MANY_NAMES); break;
        case ERR_TOO_MANY_OPTIONS: common::console_text(text::TOO_MANY_OPTIONS); break;
        case ERR_BAD_DESTINATION: common::console_format(text::BAD_DESTINATION, a); break;
        case ERR_NAME_TOO_LONG: common::console_format(text::NAME_TOO_LONG, a); break;
        case ERR_FILE_TOO_LARGE: common::console_format(text::FILE_TOO_LARGE, a); break;
        case ERR_NOT_CODE_PAGE_437: common::console_format(text::NOT_CODE_PAGE_437, a); break;
        case ERR_TEMPORARY_IN_USE: common::console_format(text::TEMPORARY_IN_USE, a); break;
        default: common::console_text(text::UNKNOWN_ERROR); break;
    }
}

}  // namespace

// Resets only this mark: entries_failed and unanswered keep their values and still decide the exit
// code in finish_run.
void clear_break_state() {
    if (RunState* run = current_run()) run->ending = false;
}

void warn(uint16_t number) { print_message(number, nullptr); }

// Works without a current run too: the mark is then skipped, and the message, clean-up and exit
// follow as usual.
void fatal(uint16_t number, const char* arg) {
    // A Ctrl-Break during the clean-up of an ending run is ignored, so that the
    // removal of the temporary archive always runs to its end.
    if (RunState* run = current_run()) run->ending = true;
    print_message(number, arg);
    // The temporary archive and a file being extracted.
    common::discard_all_output_files();
    // The exit code is one byte, so error numbers must stay below 256: 256 itself would be cut to
    // 0 and look like success.
    end_program(static_cast<uint8_t>(number));
}

void note_failed_entry() { run_state().entries_failed = true; }

// The ending mark is set before the clean-up, so that on_ctrl_break already reports an ending run
// while files are discarded and blocks released.
void finish_run() {
    RunState& run = run_state();
    run.ending = true;
    common::discard_all_output_files();
    free_all_blocks();
    // Failed entries take precedence: a run with both marks exits with 40, one with only an
    // unanswered question with 7.
    end_program(run.entries_failed ? EXIT_ENTRIES_FAILED : run.unanswered ? ERR_NOT_CONFIRMED : 0);
}

// With no current run the break counts as arriving in a run that is not ending.
bool on_ctrl_break() {
    const RunState* run = current_run();
    return common::handle_break(run != nullptr && run->ending, &end_by_break);
}

int ask_yes_no() {
    const uint8_t key = common::prompt_key("yn", common::KeyCase::ignore, 'n');
    if (key == common::KEY_BREAK) {
        // Returns only when a break is already being handled: the answer is no.
        on_ctrl_break();
        return 0;
    }
    // Both cases are accepted, so the test holds whichever case the prompt hands back.
    const bool yes = key == 'y' || key == 'Y';
    common::console_text(yes ? text::YES : text::NO);
    // A question the end of input answered: the run goes on as after "no" and
    // does not end as a success.
    if (common::answered_by_end_of_input()) {
        // Nothing here clears the mark again, so a single such question is enough to change the
        // exit code of the whole run.
        if (RunState* run = current_run()) run->unanswered = true;
    }
    return yes ? 1 : 0;
}

}  // namespace morva
