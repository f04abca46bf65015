// Feeds whole archives to UNKAVRO: the directory read, member selection, the
// listing under every sort key, testing with decryption, console output and
// extraction of files (with paths) into a scratch directory.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/console.h"
#include "dos/files.h"
#include "unkavro/channel.h"
#include "unkavro/extraction.h"
#include "unkavro/listing.h"
#include "unkavro/options.h"
#include "unkavro/zip_directory.h"

namespace {

// Writes each input to FUZZ.ZIP and runs it through four passes that share the program-wide option
// and name state. Before each pass the options are assigned afresh, so nothing set for one pass
// reaches the next. A fatal exit is thrown as FatalExit and caught in run_once, which then drops
// the partial output and frees the directory.
struct FatalExit : std::runtime_error {
    FatalExit() : std::runtime_error("fatal") {}
};

void throw_on_exit(uint8_t) { throw FatalExit(); }

void set_up_once() {
    static bool done = false;
    if (done) return;
    done = true;
    char pattern[] = "/tmp/fuzz-unkavro-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) std::abort();
    const dos::Result<dos::Handle> nul = dos::open_file("NUL", dos::ACCESS_WRITE);
    if (!nul.ok()) std::abort();
    common::console_set_handle(nul.value);
    unkavro::set_exit_hook(throw_on_exit);
    // Added once per process, since the passes do not clear the patterns and adding them for each
    // input would pile up duplicates.
    unkavro::add_pattern("*.*", 3);
    unkavro::add_pattern("*", 1);
}

void run_once(uint32_t size) {
    try {
        if (unkavro::open_zip_archive("FUZZ.ZIP", size)) {
            if (unkavro::extract_options.view) {
                unkavro::view_archive();
            } else {
                (void)unkavro::extract_selected();
            }
        }
    } catch (const FatalExit&) {
        unkavro::discard_partial_output();
    }
    // Reached after a normal end and after a fatal one, so the next pass starts without the
    // directory of this one.
    unkavro::free_directory();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up_once();
    {
        std::ofstream out("FUZZ.ZIP", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const uint8_t knob = size == 0 ? 0 : data[size - 1];
    unkavro::ExtractOptions& o = unkavro::extract_options;

    // A whole default value is assigned, not single fields; otherwise view, for instance, would
    // stay set and turn the later passes into listings.
    o = unkavro::ExtractOptions{};
    o.view = true;
    o.sort_key = static_cast<unkavro::SortKey>(knob % 7);
    o.reverse = (knob & 0x80) != 0;
    o.brief = (knob & 0x40) != 0;
    run_once(static_cast<uint32_t>(size));

    o = unkavro::ExtractOptions{};
    o.output_mode = unkavro::OUTPUT_TEST;
    o.password_text = "secret";
    // The shift takes other bits of the same byte, so a knob of 9 lists with key 2 and tests with
    // key 1.
    o.sort_key = static_cast<unkavro::SortKey>((knob >> 3) % 7);
    run_once(static_cast<uint32_t>(size));

    o = unkavro::ExtractOptions{};
    o.output_mode = unkavro::OUTPUT_CONSOLE;
    run_once(static_cast<uint32_t>(size));

    o = unkavro::ExtractOptions{};
    o.keep_paths = true;
    o.overwrite = true;
    o.restore_labels = (knob & 1) != 0;
    o.password_text = "secret";
    std::strcpy(unkavro::run_names.destination, "OUT/");
    run_once(static_cast<uint32_t>(size));
    std::error_code ignored;
    std::filesystem::remove_all("OUT", ignored);
    // The destination is not part of the options, so resetting those does not clear it; without
    // this line the next input's first passes would run with OUT/ set.
    unkavro::run_names.destination[0] = '\0';
    return 0;
}
