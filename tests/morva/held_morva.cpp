// MORVA for the tests that need a run at a known point or a known clock. A run
// stops at the point named by MORVA_HOLD_AT (temporary, complete or in-place)
// until the test lets it go through the FIFO named by MORVA_HOLD_FIFO: opening
// the FIFO for reading waits for the test to open it for writing, so both know
// that the run is there, and the run goes on when the test closes its end. At
// the point named by MORVA_BREAK_AT (adding, extracting) the run gets a
// Ctrl-Break. MORVA_CLOCK ("YYYY-MM-DD HH:MM:SS") is the clock the run stamps
// new directories with.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "morva/errors.h"
#include "morva/program.h"

namespace {

dos::Date g_date{};
dos::Time g_time{};

void set_clock(dos::Date& date, dos::Time& time) {
    date = g_date;
    time = g_time;
}

morva::RunPoint g_point = morva::RunPoint::TEMPORARY_HELD;
const char* g_fifo = nullptr;

morva::RunPoint g_break_point = morva::RunPoint::TEMPORARY_HELD;
bool g_break = false;

bool point_named(const char* name, morva::RunPoint& point) {
    struct Named {
        const char* name;
        morva::RunPoint point;
    } const names[] = {{"temporary", morva::RunPoint::TEMPORARY_HELD}, {"complete", morva::RunPoint::ARCHIVE_COMPLETE},
                       {"in-place", morva::RunPoint::ARCHIVE_IN_PLACE}, {"adding", morva::RunPoint::ADDING},
                       {"extracting", morva::RunPoint::EXTRACTING}};
    for (const Named& n : names) {
        if (name != nullptr && std::strcmp(name, n.name) == 0) {
            point = n.point;
            return true;
        }
    }
    return false;
}

void hold(morva::RunPoint point) {
    if (g_break && point == g_break_point) {
        g_break = false;  // once a run, as a user would press it
        std::raise(SIGINT);
    }
    if (point != g_point || g_fifo == nullptr) return;
    const int fd = ::open(g_fifo, O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    char byte;
    while (::read(fd, &byte, 1) > 0) {
    }
    ::close(fd);
    g_fifo = nullptr;  // held once a run
}

}  // namespace

int main(int argc, char** argv) {
    g_fifo = std::getenv("MORVA_HOLD_FIFO");
    if (!point_named(std::getenv("MORVA_HOLD_AT"), g_point)) g_fifo = nullptr;
    g_break = point_named(std::getenv("MORVA_BREAK_AT"), g_break_point);
    morva::set_run_point_hook(&hold);
    unsigned year, month, day, hours, minutes, seconds;
    const char* clock = std::getenv("MORVA_CLOCK");
    if (clock != nullptr &&
        std::sscanf(clock, "%u-%u-%u %u:%u:%u", &year, &month, &day, &hours, &minutes, &seconds) == 6) {
        g_date = {static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day), 0};
        g_time = {static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes), static_cast<uint8_t>(seconds), 0};
        morva::set_clock_hook(&set_clock);
    }
    morva::run_program(argc, argv);
}
