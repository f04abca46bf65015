// The one end of every run and the Ctrl-Break skeleton.
#include "common/run_end.h"

#include "common/console.h"
#include "common/json.h"
#include "common/output_file.h"
#include "dos/system.h"

namespace common {
namespace {

// The one process-wide setting of the run ending: set by tests and fuzz targets
// before any run, never by a run itself.
ExitHook g_exit_hook = nullptr;
// Set by a "--json" run for its length (set_run_document).
const JsonListing* g_document = nullptr;

}  // namespace

void set_exit_hook(ExitHook hook) { g_exit_hook = hook; }

void set_run_document(const JsonListing* document) { g_document = document; }

void end_run(uint8_t exit_code, uint8_t lost_output_code) {
    if (exit_code == 0 && console_output_lost()) exit_code = lost_output_code;
    if (const JsonListing* document = g_document) {
        g_document = nullptr;
        const std::string text = document->render(exit_code);
        console_set_handle(dos::STDOUT);
        console_write(text.data(), text.size());
        if (exit_code == 0 && console_output_lost()) exit_code = lost_output_code;
    }
    if (g_exit_hook != nullptr) g_exit_hook(exit_code);
    dos::terminate(exit_code);
}

void end_run_for_closed_output() {
    g_document = nullptr;
    discard_all_output_files();
    if (g_exit_hook != nullptr) g_exit_hook(EXIT_OUTPUT_CLOSED);
    dos::terminate_for_closed_output();
}

bool handle_break(bool ignore_now, BreakEnd end_by_break) {
    if (ignore_now) return true;
    discard_all_output_files();
    end_by_break();
    // Not reached: end_by_break ends the run. Should it come back, the layer
    // ends the program with exit code 1.
    return false;
}

}  // namespace common
