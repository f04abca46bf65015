// BRENK for the tests that need a run at a known point. A run stops at the
// point named by BRENK_HOLD_AT (second-reading: just before a file is read a
// second time) until the test lets it go through the FIFO named by
// BRENK_HOLD_FIFO: opening the FIFO for reading waits for the test to open it
// for writing, so both know that the run is there, and the run goes on when the
// test closes its end. The run holds once.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "brenk/add_file.h"
#include "brenk/program.h"

namespace {

const char* g_fifo = nullptr;

void hold(brenk::RunPoint) {
    if (g_fifo == nullptr) return;
    const int fd = ::open(g_fifo, O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    char byte;
    while (::read(fd, &byte, 1) > 0) {
    }
    ::close(fd);
    g_fifo = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const char* point = std::getenv("BRENK_HOLD_AT");
    if (point != nullptr && std::strcmp(point, "second-reading") == 0) {
        g_fifo = std::getenv("BRENK_HOLD_FIFO");
        brenk::set_run_point_hook(&hold);
    }
    brenk::run_program(argc, argv);
}
