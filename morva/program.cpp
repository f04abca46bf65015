// Start-up, command dispatch and the run once per matching archive.
#include "morva/program.h"

#include <cstring>

#include "common/archive_names.h"
#include "common/console.h"
#include "common/host_options.h"
#include "common/run_end.h"
#include "dos/devices.h"
#include "dos/search.h"
#include "dos/system.h"
#include "morva/add.h"
#include "morva/command_line.h"
#include "morva/container.h"
#include "morva/delete.h"
#include "morva/errors.h"
#include "morva/extract.h"
#include "morva/listing.h"
#include "morva/messages.h"
#include "morva/run_state.h"
#include "morva/settings.h"
#include "morva/spill.h"

namespace morva {
namespace {

enum class Command { HELP, ADD, CREATE, LIST, EXTRACT, TEST, DELETE, INFO, REMOVE_DIRECTORIES };

struct CommandWord {
    const char* word;
    Command command;
};

// No abbreviation beyond these words.
constexpr CommandWord COMMAND_TABLE[] = {
    {"H", Command::HELP},     {"HELP", Command::HELP},       {"?", Command::HELP},
    {"A", Command::ADD},      {"ADD", Command::ADD},         {"C", Command::CREATE},
    {"CREATE", Command::CREATE}, {"L", Command::LIST},       {"LIST", Command::LIST},
    {"E", Command::EXTRACT},  {"EXTRACT", Command::EXTRACT}, {"T", Command::TEST},
    {"TEST", Command::TEST},  {"DEL", Command::DELETE},      {"I", Command::INFO},
    {"INFO", Command::INFO},  {"RD", Command::REMOVE_DIRECTORIES},
};

// The comparison is exact and the table is in capitals, so the word must already be in upper case.
// When nothing matches, command is left unset and the caller must not use it.
bool look_up(const char* word, Command& command) {
    for (const CommandWord& row : COMMAND_TABLE) {
        if (std::strcmp(row.word, word) == 0) {
            command = row.command;
            return true;
        }
    }
    return false;
}

// Handles only the commands that read an archive and ignores the others. Test and extract share
// one call because extract_mode tells them apart, so settle_for_command has to run first.
void run_on_archive(const RunSettings& settings, Command command, const char* path) {
    switch (command) {
        case Command::LIST: list_archive(settings, path); break;
        case Command::INFO: archive_info(path); break;
        case Command::TEST:
        case Command::EXTRACT: extract_archive(settings, path); break;
        default: break;
    }
}

// What the command makes of the options, settled before it runs: test ignores
// -s, and delete and remove-directories select nothing without a file list.
void settle_for_command(RunSettings& settings, Command command) {
    if (command == Command::TEST) settings.extract_mode = MODE_TEST;
    if (command == Command::DELETE || command == Command::REMOVE_DIRECTORIES) settings.match_all = false;
}

// List, extract, test and info run once for every archive the name matches.
void run_on_matching_archives(const RunSettings& settings, Command command) {
    common::ArchiveNameLoop archives(settings.archive_name, 0, DIRECTORY_SEPARATORS);
    bool first = true;
    while (archives.next()) {
        // A temporary archive is never an archive: another run is writing it, or
        // it was left by a run that was killed.
        const char* path = archives.path();
        if (std::strcmp(path + directory_part_length(path), TEMP_ARCHIVE_NAME) == 0) continue;
        // A host file named like a device would be read as the device.
        if (dos::is_device_name(path)) {
            common::console_format(text::DEVICE_NOT_READ, path);
            note_failed_entry();
            continue;
        }
        if (!first && !run_state().json) common::console_text("\n");
        first = false;
        run_on_archive(settings, command, path);
    }
    if (first) fatal(ERR_ARCHIVE_NOT_FOUND);
}

}  // namespace

void run_program(int argc, char** argv) {
    RunState run;
    dos::set_break_handler(&on_ctrl_break);
    // "--json": a listing as one JSON document on standard output, written by
    // the end of the run; messages go to standard error meanwhile.
    if (common::take_json_option(argc, argv)) {
        run.json.emplace().program = "morva";
        common::set_run_document(&*run.json);
        common::console_set_handle(dos::STDERR);
    }
    const common::HostOption host_option = run.json ? common::HostOption::none : common::host_option(argc, argv);
    if (host_option == common::HostOption::version) {
        common::print_version("morva");
        finish_run();
    }
    if (!run.json) print_banner();
    if (host_option == common::HostOption::help) {
        print_usage();
        finish_run();
    }
    const int refused = dos::take_arguments(argc, argv);
    if (refused != 0) fatal(ERR_NOT_CODE_PAGE_437, argv[refused]);
    RunSettings settings;
    split_arguments(argc, argv, settings);
    Command command;
    if (!settings.command_word) fatal(ERR_NO_COMMAND);
    if (!look_up(settings.command_word, command)) fatal(ERR_INVALID_COMMAND, settings.command_word);
    if (command == Command::HELP) fatal(ERR_HELP);
    // A document is a listing's only: any other command is refused with none.
    if (run.json && command != Command::LIST) {
        common::set_run_document(nullptr);
        fatal(ERR_INVALID_COMMAND, settings.command_word);
    }
    if (settings.archive_name[0] == '\0') fatal(ERR_NO_ARCHIVE);
    apply_options(settings);
    complete_archive_name(settings);
    settle_for_command(settings, command);
    // A listing, a test or an extraction to the screen only reads: when the
    // reader of its output has gone there is nothing left worth doing.
    common::console_end_run_when_closed(command == Command::LIST || command == Command::INFO ||
                                        command == Command::TEST ||
                                        (command == Command::EXTRACT && settings.extract_mode == MODE_SCREEN));
    const char* archive = settings.archive_name;
    // An archive to change is never a device: it would be read as the device, and
    // the new archive could not take its place.
    if (dos::is_device_name(archive)) {
        if (command == Command::ADD || command == Command::CREATE) fatal(ERR_CREATE, archive);
        if (command == Command::DELETE || command == Command::REMOVE_DIRECTORIES) fatal(ERR_OPEN, archive);
    }
    switch (command) {
        case Command::ADD: add_to_archive(settings, archive); break;
        case Command::CREATE: create_archive(settings, archive); break;
        case Command::DELETE: delete_entries(settings, archive); break;
        case Command::REMOVE_DIRECTORIES: remove_directories(settings, archive); break;
        default: run_on_matching_archives(settings, command); break;
    }
    finish_run();
}

void run_reading_command(char command, const char* archive_path) {
    const Command reading = command == 'L' ? Command::LIST : command == 'I' ? Command::INFO : Command::TEST;
    RunState run;
    RunSettings settings;
    settle_for_command(settings, reading);
    run_on_archive(settings, reading, archive_path);
}

}  // namespace morva
