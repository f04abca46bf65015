// The start-up sequence of a run and the dispatch of its command.
#include "brenk/program.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "brenk/add_file.h"
#include "brenk/archive.h"
#include "brenk/buffers.h"
#include "brenk/command_line.h"
#include "brenk/comment_area.h"
#include "brenk/comments.h"
#include "brenk/config.h"
#include "brenk/console_out.h"
#include "brenk/delete.h"
#include "brenk/file_list.h"
#include "brenk/listing.h"
#include "brenk/messages.h"
#include "brenk/run_options.h"
#include "brenk/add_ahead.h"
#include "brenk/run_state.h"
#include "brenk/temp_files.h"
#include "common/archive_names.h"
#include "common/console.h"
#include "common/host_options.h"
#include "common/run_end.h"
#include "dos/files.h"
#include "dos/system.h"

namespace brenk {
namespace {

void output_to_null_device(RunOptions& options) {
    const dos::Result<dos::Handle> nul = dos::open_file("NUL", dos::ACCESS_WRITE);
    if (nul.ok()) {
        options.output_handle = nul.value;
        common::console_set_handle(nul.value);
    }
}

void run_command(RunState& run) {
    switch (run.options.command) {
        case Command::delete_entries: delete_selected(run); break;
        case Command::comment: edit_comments(run); break;
        case Command::archive_comment: break;
        default: {
            const uint32_t count = run.files.count;
            for (uint32_t i = 0; i < count; ++i) {
                FileListEntry* entry = next_list_entry(run);
                look_ahead(run, count - i);
                add_one_file(run, entry);
            }
            break;
        }
    }
}

uint8_t exit_code(const RunState& run) { return run.console.warnings == 0 ? 0 : 1; }

// "--json v": every archive the name matches, in the order the search gives,
// each listed with a run record of its own, so nothing of one reaches the next.
// A failure in one (damaged, unreadable) ends that listing alone, its message
// on standard error; the run ends with the worst exit code of them all.
[[noreturn]] void list_matching_archives(RunState& run) {
    const RunOptions& options = run.options;
    common::ArchiveNameLoop archives(options.archive_name.c_str(),
                                     dos::ATTR_READ_ONLY | dos::ATTR_HIDDEN | dos::ATTR_SYSTEM, "/:");
    uint8_t worst = exit_code(run);
    while (archives.next()) {
        RunOptions one = options;
        RunState each(one);
        each.json = run.json;
        each.console.fatal_ends_listing = true;
        try {
            set_archive_path(one, each, archives.path());
            make_temp_names(each.temp);
            open_archive(each);
            list_entries(each);
            worst = std::max(worst, exit_code(each));
        } catch (const ListingEnded&) {
            worst = std::max(worst, uint8_t{1});
        }
    }
    if (!archives.found_any()) fatal(run, text::CANT_OPEN, options.archive_name);
    end_run(worst);
}

}  // namespace

void run_program(int argc, char** argv) {
    // The settings are filled here, during start-up; every other part sees
    // them read-only through the run record.
    RunOptions options;
    RunState run(options);
    options.share_mode = dos::get_version().major >= 3 ? dos::SHARE_DENY_WRITE : 0;
    install_break_handler(run);
    // "--json": the V listing as one JSON document on standard output, written
    // by the end of the run; messages go to standard error meanwhile.
    std::optional<common::JsonListing> json;
    if (common::take_json_option(argc, argv)) {
        json.emplace().program = "brenk";
        run.json = &*json;
        common::set_run_document(run.json);
        common::console_set_handle(dos::STDERR);
    }
    // Names typed in a UTF-8 terminal become the code page 437 names the
    // program compares and stores; an argument the code page cannot hold is
    // refused before anything is done, rather than taken for another name.
    const common::HostOption host_option = json ? common::HostOption::none : common::host_option(argc, argv);
    if (host_option == common::HostOption::version) {
        common::print_version("brenk");
        end_run(0);
    }
    const int refused = dos::take_arguments(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    // Its place in args, which loses a leading "-Q" (0: none).
    size_t refused_at = static_cast<size_t>(refused);

    if (!args.empty() && args[0] == "-zz") {
        output_to_null_device(options);
        print_banner();
        end_run(36);
    }
    if (!args.empty() && args[0] == "-Q") {
        output_to_null_device(options);
        args.erase(args.begin());
        if (refused_at != 0) --refused_at;
    }
    if (!json) print_banner();
    if (host_option == common::HostOption::help) show_help(0);
    if (args.empty()) show_help();

    read_config(options, run);
    const size_t name_at = parse_command(options, run, args);
    if (json) {
        // A document is the listing's only: any other command is refused with none.
        if (options.command != Command::list) {
            common::set_run_document(nullptr);
            show_help();
        }
        options.page_listing = false;
    }
    // A listing only reads: when the reader of its output has gone there is
    // nothing left worth doing. A command that changes the archive goes on.
    common::console_end_run_when_closed(options.command == Command::list);
    if (refused_at != 0) {
        // The command argument may hold the password, which is never shown.
        if (refused_at == name_at) fatal(run, text::PASSWORD_NOT_CP437);
        fatal(run, text::NAME_NOT_CP437, args[refused_at - 1]);
    }
    if (name_at >= args.size()) fatal(run, text::NO_ARCHIVE);
    set_archive_name(options, run, args[name_at]);
    options.file_specs.assign(args.begin() + static_cast<long>(name_at) + 1, args.end());
    if (options.file_specs.empty()) {
        if (options.command == Command::delete_entries) fatal(run, text::NO_FILES_TO_DELETE);
        options.file_specs.push_back("*.*");
    }
    if (json) list_matching_archives(run);
    // From here on the settings stay as they are.
    make_temp_names(run.temp);
    // The work file is taken before anything else: it keeps every other run
    // off this archive until the new one has replaced it.
    if (command_writes_archive(options.command)) create_work_file(run);
    if (command_adds_files(options.command)) expand_file_specs(run, options.file_specs);
    open_archive(run);
    if (options.command == Command::list) {
        list_entries(run);
        end_run(exit_code(run));
    }

    allocate_buffers(run);
    if (options.edit_archive_comment) ask_archive_comment(run);
    open_comment_collection(run);
    run_command(run);
    finish_archive(run);
    if (options.move_files || options.archive_bit_mode) finish_moved_files(run);
    remove_temp(run.temp.list);
    end_run(exit_code(run));
}

}  // namespace brenk
