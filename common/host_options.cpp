// "--help" and "--version".
#include "common/host_options.h"

#include <cstring>

#include "common/console.h"

namespace common {

HostOption host_option(int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr) return HostOption::none;
    if (std::strcmp(argv[1], "--help") == 0) return HostOption::help;
    if (std::strcmp(argv[1], "--version") == 0) return HostOption::version;
    return HostOption::none;
}

void print_version(const char* program) {
    console_format("%s (dos-archivers) %s\n", program, ARCHIVERS_VERSION);
}

}  // namespace common
