// "--help" and "--version".
#include "common/host_options.h"

#include <cstring>

#include "common/console.h"

namespace common {

// Compares argv[1] alone and exactly, so an option further along counts as none unless
// take_json_option has first removed a leading "--json".
HostOption host_option(int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr) return HostOption::none;
    if (std::strcmp(argv[1], "--help") == 0) return HostOption::help;
    if (std::strcmp(argv[1], "--version") == 0) return HostOption::version;
    return HostOption::none;
}

bool take_json_option(int& argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr || std::strcmp(argv[1], "--json") != 0) return false;
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    // Keeps the list null-terminated: with argc 3, argv[2] moves to argv[1], then argc becomes 2
    // and argv[2] null.
    argv[--argc] = nullptr;
    return true;
}

void print_version(const char* program) {
    console_format("%s (dos-archivers) %s\n", program, ARCHIVERS_VERSION);
}

}  // namespace common
