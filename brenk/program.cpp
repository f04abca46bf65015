// The start-up sequence of a run and the dispatch of its command.
#include "brenk/program.h"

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
#include "brenk/run_options.h"
#include "brenk/temp_files.h"
#include "common/console.h"
#include "common/host_options.h"
#include "dos/system.h"

namespace brenk {
namespace {

void output_to_null_device() {
    const dos::Result<dos::Handle> nul = dos::open_file("NUL", dos::ACCESS_WRITE);
    if (nul.ok()) {
        g_options.output_handle = nul.value;
        common::console_set_handle(nul.value);
    }
}

void run_command() {
    switch (g_options.command) {
        case Command::delete_entries: delete_selected(); break;
        case Command::comment: edit_comments(); break;
        case Command::archive_comment: break;
        default: {
            const uint32_t count = list_count();
            for (uint32_t i = 0; i < count; ++i) add_one_file(next_list_entry());
            break;
        }
    }
}

}  // namespace

void run_program(int argc, char** argv) {
    g_options.share_mode = dos::get_version().major >= 3 ? dos::SHARE_DENY_WRITE : 0;
    install_break_handler();
    // Names typed in a UTF-8 terminal become the code page 437 names the
    // program compares and stores; an argument the code page cannot hold is
    // refused before anything is done, rather than taken for another name.
    const common::HostOption host_option = common::host_option(argc, argv);
    if (host_option == common::HostOption::version) {
        common::print_version("brenk");
        end_run(0);
    }
    const int refused = dos::take_arguments(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    // Its place in args, which loses a leading "-Q" (0: none).
    size_t refused_at = static_cast<size_t>(refused);

    if (!args.empty() && args[0] == "-zz") {
        output_to_null_device();
        print_banner();
        end_run(36);
    }
    if (!args.empty() && args[0] == "-Q") {
        output_to_null_device();
        args.erase(args.begin());
        if (refused_at != 0) --refused_at;
    }
    print_banner();
    if (host_option == common::HostOption::help) show_help(0);
    if (args.empty()) show_help();

    read_config();
    const size_t name_at = parse_command(args);
    // A listing only reads: when the reader of its output has gone there is
    // nothing left worth doing. A command that changes the archive goes on.
    common::console_end_run_when_closed(g_options.command == Command::list);
    if (refused_at != 0) {
        // The command argument may hold the password, which is never shown.
        if (refused_at == name_at) fatal("Password not in code page 437.");
        fatal("Name not in code page 437: ", args[refused_at - 1]);
    }
    if (name_at >= args.size()) fatal("No archive specified.");
    set_archive_name(args[name_at]);
    g_options.file_specs.assign(args.begin() + static_cast<long>(name_at) + 1, args.end());
    if (g_options.file_specs.empty()) {
        if (g_options.command == Command::delete_entries) fatal("No files specified for deletion.");
        g_options.file_specs.push_back("*.*");
    }
    make_temp_names();
    // The work file is taken before anything else: it keeps every other run
    // off this archive until the new one has replaced it.
    if (command_writes_archive(g_options.command)) create_work_file();
    if (command_adds_files(g_options.command)) expand_file_specs(g_options.file_specs);
    open_archive();
    if (g_options.command == Command::list) {
        list_entries();
        end_run(warning_count() == 0 ? 0 : 1);
    }

    allocate_buffers();
    if (g_options.edit_archive_comment) ask_archive_comment();
    open_comment_collection();
    run_command();
    finish_archive();
    if (g_options.move_files || g_options.archive_bit_mode) finish_moved_files();
    remove_temp(g_list_temp);
    end_run(warning_count() == 0 ? 0 : 1);
}

}  // namespace brenk
