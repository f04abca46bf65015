// Start-up in its fixed order, then the archive loop.
#include "unkavro/program.h"

#include <cstring>
#include <optional>
#include <string>

#include "common/archive_names.h"
#include "common/console.h"
#include "common/host_options.h"
#include "common/json.h"
#include "common/run_end.h"
#include "dos/files.h"
#include "dos/search.h"
#include "dos/system.h"
#include "unkavro/channel.h"
#include "unkavro/crc32.h"
#include "unkavro/extraction.h"
#include "unkavro/listing.h"
#include "unkavro/messages.h"
#include "unkavro/options.h"
#include "unkavro/run_state.h"
#include "unkavro/zip_directory.h"

namespace unkavro {

namespace {

constexpr dos::Handle NO_DEVICE = 0xFFFF;  // messages reach nothing

// The member being written has gone with the other unfinished output files.
void end_by_break() { fatal_error(text::INTERRUPTED, "", EXIT_WARNING); }

bool on_break() { return common::handle_break(false, &end_by_break); }

void open_message_device() {
    const uint8_t mode = dos::get_version().major >= 10 ? dos::ACCESS_WRITE | dos::SHARE_DENY_NONE : dos::ACCESS_WRITE;
    const dos::Result<dos::Handle> opened = dos::open_file(text::MESSAGE_DEVICE, mode);
    common::console_set_handle(opened.ok() ? opened.value : NO_DEVICE);
}

void echo_command_line(int first, int argc, char** argv, char switch_char) {
    write_text(text::ECHO_COMMAND_LINE);
    for (int i = first; i < argc; ++i) {
        const std::string shown = mask_password(argv[i], switch_char);
        write_char(' ');
        write_bytes(shown.data(), static_cast<uint32_t>(shown.size()));
    }
    write_line_end();
}

void choose_processor_forms(RunSettings& settings) {
    const ExtractOptions& options = settings.options;
    const bool skip = options.no_32bit || dos::get_environment(text::NO_32BIT_VARIABLE) != nullptr ||
                      dos::get_version().major >= 10;
    settings.crc_wide_form = !skip && dos::processor_has_32bit_registers();
}

}  // namespace

void run_archive_loop(const RunSettings& settings, RunState& run) {
    // Names are kept with "/" separators; a backslash is part of a name here.
    common::ArchiveNameLoop archives(settings.names.archive, dos::ATTR_READ_ONLY | dos::ATTR_HIDDEN, ":/");
    while (archives.next()) {
        const char* path = archives.path();
        if (archives.path_length() >= NAME_BUFFER) {
            report_warning(run, text::NAME_TOO_LONG);
            write_name(path);
            write_line_end();
            continue;
        }
        if (archives.found().size_overflow) {
            report_warning(run, text::CANT_OPEN);
            write_name(path);
            write_line_end();
            continue;
        }
        if (open_zip_archive(settings, run, path, archives.found().size)) {
            if (settings.options.view) {
                view_archive(settings, run);
            } else {
                (void)extract_selected(settings, run);
            }
        }
        free_directory(run);
    }
    if (!archives.found_any()) fatal_error(text::ARCHIVE_NOT_FOUND, settings.names.archive, EXIT_NOT_FOUND);
    if (!run.status.work_done) fatal_error(text::NOTHING_DONE, "", EXIT_NOTHING_DONE);
}

void run_program(int argc, char** argv) {
    const char switch_char = dos::switch_char();
    dos::set_break_handler(on_break);
    // "--json": the -v listing as one JSON document on standard output, written
    // by the end of the run; messages go to standard error meanwhile.
    std::optional<common::JsonListing> json;
    if (common::take_json_option(argc, argv)) {
        json.emplace().program = "unkavro";
        common::set_run_document(&*json);
        common::console_set_handle(dos::STDERR);
    }
    const common::HostOption host_option = json ? common::HostOption::none : common::host_option(argc, argv);
    if (host_option == common::HostOption::version) {
        common::print_version("unkavro");
        end_run(EXIT_DONE);
    }
    int first = 1;
    if (argc > 1 && is_option_word(argv[1], switch_char) && argv[1][1] == '#') {
        open_message_device();
        first = 2;
    }
    if (!json) write_text(text::BANNER);
    if (host_option == common::HostOption::help) show_help_screen(HelpScreen::usage, EXIT_DONE);
    // Names typed in a UTF-8 terminal become the code page 437 names members are
    // matched with; one the code page cannot hold would match nothing, so the
    // run is refused rather than done without it.
    const int refused = dos::take_arguments(argc, argv);
    if (refused != 0) fatal_error(text::NOT_CODE_PAGE_437, argv[refused], EXIT_NOT_FOUND);
    RunSettings settings;
    for (int i = first; i < argc; ++i) {
        if (is_option_word(argv[i], switch_char)) apply_option(settings, argv[i]);
    }
    if (json) {
        // A document is the listing's only: a test or output to the screen or
        // the printer is refused with none.
        if (settings.options.output_mode != OUTPUT_FILES) {
            common::set_run_document(nullptr);
            show_help_screen(HelpScreen::usage);
        }
        settings.options.view = true;
    }
    if (settings.options.echo_command_line) echo_command_line(first, argc, argv, switch_char);
    choose_processor_forms(settings);
    for (int i = first; i < argc; ++i) {
        if (!is_option_word(argv[i], switch_char)) take_argument(settings.names, argv[i]);
    }
    finish_arguments(settings.names);
    // Listing, testing and showing members only read: when the reader of the
    // output has gone there is nothing left worth doing. Extraction goes on.
    common::console_end_run_when_closed(settings.options.view || settings.options.output_mode == OUTPUT_TEST ||
                                        settings.options.output_mode == OUTPUT_CONSOLE);
    RunState run;
    if (json) run.json = &*json;
    run_archive_loop(settings, run);
    end_run(static_cast<uint8_t>(run.status.exit_status));
}

}  // namespace unkavro
