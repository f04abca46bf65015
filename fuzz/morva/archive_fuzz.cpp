// Fuzzes the reading commands over whole archives: list, info and test walk the
// records and expand every entry. The input is the archive after its 7-byte
// header, so random bytes reach the records at once. Fatal errors of the program
// come back here as an exception instead of ending the process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/console.h"
#include "common/run_end.h"
#include "morva/errors.h"
#include "morva/program.h"

namespace {

struct RunEnded {
    uint8_t exit_code;
};

void discard_output(const char*, size_t) {}
[[noreturn]] void throw_exit(uint8_t code) { throw RunEnded{code}; }

bool set_up() {
    static char dir[] = "/tmp/morva_fuzz_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    common::console_set_sink(&discard_output);
    common::set_exit_hook(&throw_exit);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    (void)ready;
    static const uint8_t header[7] = {'Q', 'V', 0x1A, 7, 0, 4, 0};
    FILE* file = std::fopen("FUZZ.MRV", "wb");
    if (!file) std::abort();
    std::fwrite(header, 1, sizeof header, file);
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    // Each command is a run of its own: it starts clean, and a fatal end that
    // comes back here as an exception still closes and releases what it held.
    for (char command : {'L', 'I', 'T'}) {
        try {
            morva::run_reading_command(command, "FUZZ.MRV");
        } catch (const RunEnded&) {
        }
    }
    return 0;
}
