// report_error, the Ctrl-Break handler and ask_yes_no.
#include "morva/errors.h"

#include <cstdlib>

#include "common/console.h"
#include "common/output_file.h"
#include "dos/system.h"
#include "morva/command_line.h"
#include "morva/memory_blocks.h"

namespace morva {
namespace {

ExitHook g_exit_hook = nullptr;
bool g_break_in_progress = false;

[[noreturn]] void end_program(uint8_t code) {
    if (g_exit_hook) g_exit_hook(code);
    dos::terminate(code);
}

void print_message(uint16_t number, const char* arg) {
    const char* a = arg ? arg : "";
    switch (number) {
        case ERR_NONE: case ERR_NOT_CONFIRMED: break;
        case ERR_BREAK: common::console_text("Control Break detected.\n"); break;
        case ERR_HELP: case ERR_NO_COMMAND: print_usage(); break;
        case ERR_INVALID_COMMAND: common::console_format("Invalid command: %s\n", a); break;
        case ERR_UNKNOWN_SWITCH: common::console_format("Unknown switch: /%s\n", a); break;
        case ERR_NO_ARCHIVE: common::console_text("Archive not specified!\n"); break;
        case ERR_CREATE: common::console_format("Error creating file: %s\n", a); break;
        case ERR_OPEN: common::console_format("Error opening file: %s\n", a); break;
        case ERR_CLOSE: common::console_text("Error closing file!\n"); break;
        case ERR_SEEK: common::console_text("Error moving file pointer!\n"); break;
        case ERR_READ: common::console_text("Error reading file!\n"); break;
        case ERR_WRITE: common::console_text("Error writing file!\n"); break;
        case ERR_DELETE: common::console_text("Error deleting file!\n"); break;
        case ERR_RENAME: common::console_text("Error renaming file!\n"); break;
        case ERR_MEMORY:
            common::console_format("Insufficient memory! Memory left=%lu\n",
                       static_cast<unsigned long>(dos::largest_free_paragraphs()) * 16UL);
            break;
        case ERR_TOO_MANY_FILES: common::console_text("Too many files!\n"); break;
        case ERR_FILE_NOT_FOUND: common::console_text("File not found!\n"); break;
        case ERR_DIRECTORY_NOT_FOUND: common::console_text("Directory not found!\n"); break;
        case ERR_NOT_MRV: common::console_text("This is not a MRV archive!\n"); break;
        case ERR_ARCHIVE_NOT_FOUND: common::console_text("Archive not found!\n"); break;
        case ERR_DAMAGED: common::console_text("Archive is damaged!\n"); break;
        case ERR_NAME_CLASH: common::console_format("Directory and file have the same name: %s\n", a); break;
        case ERR_DISK_FULL: common::console_text("\nDisk full!\n"); break;
        case ERR_TOO_MANY_NAMES: common::console_text("Too many file names (at most 40)!\n"); break;
        case ERR_TOO_MANY_OPTIONS: common::console_text("Too many options (at most 21)!\n"); break;
        case ERR_BAD_DESTINATION: common::console_format("Invalid destination path: %s\n", a); break;
        case ERR_NAME_TOO_LONG: common::console_format("Name too long: %s\n", a); break;
        case ERR_FILE_TOO_LARGE: common::console_format("File too large (4 GB or more): %s\n", a); break;
        default: common::console_text("Unknown error!\n"); break;
    }
}

}  // namespace

void set_exit_hook(ExitHook hook) { g_exit_hook = hook; }
void clear_break_state() { g_break_in_progress = false; }

void report_error(uint16_t number, const char* arg) {
    bool warning = (number == ERR_FILE_NOT_FOUND || number == ERR_DIRECTORY_NOT_FOUND) && arg;
    // A Ctrl-Break during the clean-up of an ending run is ignored, so that the
    // removal of the temporary archive always runs to its end.
    if (!warning) g_break_in_progress = true;
    print_message(number, arg);
    if (warning) return;
    // The temporary archive and a file being extracted.
    common::discard_all_output_files();
    if (number == ERR_NONE) free_all_blocks();
    end_program(static_cast<uint8_t>(number));
}

void fatal(uint16_t number, const char* arg) {
    report_error(number, arg ? arg : "");
    // Only the warnings return; a fatal call of one still ends the run.
    common::discard_all_output_files();
    end_program(static_cast<uint8_t>(number));
}

void finish_run() {
    free_all_blocks();
    report_error(ERR_NONE);
    end_program(0);
}

bool on_ctrl_break() {
    if (g_break_in_progress) return true;
    g_break_in_progress = true;
    report_error(ERR_BREAK);
    return false;
}

int ask_yes_no() {
    const uint8_t key = common::prompt_key("yn", common::KeyCase::ignore);
    if (key == common::KEY_BREAK) {
        // Returns only when a break is already being handled: the answer is no.
        on_ctrl_break();
        return 0;
    }
    const bool yes = key == 'y' || key == 'Y';
    common::console_text(yes ? "Yes\n" : "No\n");
    return yes ? 1 : 0;
}

}  // namespace morva
