// MORVA for the tests of runs that meet and of stamps: a run stops at the point
// named by MORVA_HOLD_AT (temporary, complete or in-place) until the test lets it
// go through the FIFO named by MORVA_HOLD_FIFO. Opening the FIFO for reading
// waits for the test to open it for writing, so both know that the run is there;
// the run goes on when the test closes its end. MORVA_CLOCK ("YYYY-MM-DD
// HH:MM:SS") is the clock the run stamps new directories with.
#include <fcntl.h>
#include <unistd.h>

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

void hold(morva::RunPoint point) {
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
    const char* at = std::getenv("MORVA_HOLD_AT");
    g_fifo = std::getenv("MORVA_HOLD_FIFO");
    if (at != nullptr && std::strcmp(at, "complete") == 0) g_point = morva::RunPoint::ARCHIVE_COMPLETE;
    if (at != nullptr && std::strcmp(at, "in-place") == 0) g_point = morva::RunPoint::ARCHIVE_IN_PLACE;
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
