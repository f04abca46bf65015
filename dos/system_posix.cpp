// System services: version, switch character, country information, environment,
// the Ctrl-Break machinery, the processor test and program end.
//
// SIGINT, SIGTERM and SIGHUP only set a flag (all a signal handler may safely do);
// check_break, which every service calls first, runs the program's handler, so the
// program sees the break at its next DOS call as under DOS. SIGXFSZ is ignored so a
// file size limit shows as a short write instead of killing the program, and
// SIGPIPE is ignored so a closed output pipe shows as ERROR_BROKEN_PIPE: the
// program decides whether that ends it.
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "dos/files.h"
#include "dos/host.h"
#include "dos/system.h"

namespace dos {
namespace {

volatile sig_atomic_t break_pending = 0;
BreakHandler break_handler = nullptr;
bool in_break_handler = false;

extern "C" void on_break_signal(int) { break_pending = 1; }

bool install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_break_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked key read returns to look at the flag
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

const bool signals_installed = install_signal_handlers();

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

Version get_version() {
    check_break();
    return {6, 22};
}

char switch_char() {
    check_break();
    const char* value = setting("DOS_SWITCHAR");
    return value != nullptr && std::strcmp(value, "-") == 0 ? '-' : '/';
}

CountryInfo get_country_info() {
    check_break();
    CountryInfo info{DATE_MDY, '-', ':', ',', '.'};
    if (const char* value = setting("DOS_DATE_FORMAT")) {
        if (std::strcmp(value, "DMY") == 0) info.date_format = DATE_DMY;
        if (std::strcmp(value, "YMD") == 0) info.date_format = DATE_YMD;
    }
    return info;
}

const char* get_environment(const char* name) {
    check_break();
    return name != nullptr ? std::getenv(name) : nullptr;
}

void set_break_handler(BreakHandler handler) {
    (void)signals_installed;
    break_handler = handler;
}

void check_break() {
    if (!break_pending || in_break_handler) return;
    break_pending = 0;
    if (break_handler == nullptr) {
        write_file(STDOUT, "^C\r\n", 4);
        terminate(1);
    }
    in_break_handler = true;
    const bool go_on = break_handler();
    in_break_handler = false;
    if (!go_on) terminate(1);
}

void raise_break() { break_pending = 1; }

bool processor_has_32bit_registers() {
    check_break();
    return true;
}

unsigned processor_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

void terminate(uint8_t exit_code) {
    host::close_all();
    std::exit(exit_code);
}

void terminate_for_closed_output() {
    host::close_all();
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
    ::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);  // not reached: the signal ends the process
}

}  // namespace dos
