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
#include "common/run_end.h"
#include "dos/files.h"
#include "unkavro/channel.h"
#include "unkavro/extraction.h"
#include "unkavro/listing.h"
#include "unkavro/options.h"
#include "unkavro/run_state.h"
#include "unkavro/zip_directory.h"

namespace {

// Writes each input to FUZZ.ZIP in a scratch working directory and runs it through four passes,
// each built from a fresh Pass. The last byte of the input also serves as a knob for sort keys and
// flags. A fatal exit becomes a FatalExit exception, which run_once catches, so a bad archive ends
// one pass and not the process. The one-time setup has to come first, since it makes the directory
// and installs the exit hook that the passes rely on.
struct FatalExit : std::runtime_error {
    FatalExit() : std::runtime_error("fatal") {}
};

void throw_on_exit(uint8_t) { throw FatalExit(); }

void set_up_once() {
    static bool done = false;
    if (done) return;
    done = true;
    // A writable array, because mkdtemp replaces the X's in place and chdir then needs the
    // finished name.
    char pattern[] = "/tmp/fuzz-unkavro-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) std::abort();
    const dos::Result<dos::Handle> nul = dos::open_file("NUL", dos::ACCESS_WRITE);
    if (!nul.ok()) std::abort();
    common::console_set_handle(nul.value);
    common::set_exit_hook(throw_on_exit);
}

// Fresh settings and a fresh run record for each pass, selecting every member as
// the program's default patterns and a plain "*" do.
struct Pass {
    Pass() {
        unkavro::add_pattern(settings.names, "*.*", 3);
        unkavro::add_pattern(settings.names, "*", 1);
    }
    unkavro::RunSettings settings;
    // Bound to this object's own settings; a copied Pass would still refer to the settings of the
    // one it was copied from.
    unkavro::ExtractOptions& options = settings.options;
    unkavro::RunState run;
};

void run_once(const unkavro::RunSettings& settings, unkavro::RunState& run, uint32_t size) {
    try {
        if (unkavro::open_zip_archive(settings, run, "FUZZ.ZIP", size)) {
            if (settings.options.view) {
                unkavro::view_archive(settings, run);
            } else {
                (void)unkavro::extract_selected(settings, run);
            }
        }
    } catch (const FatalExit&) {
        // The exception leaves the extraction half way, so its open output and work block are
        // released here; the directory is freed below on both ways out.
        unkavro::discard_partial_output(run.output);
        unkavro::release_work_block(run.work);
    }
    unkavro::free_directory(run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up_once();
    {
        // The inner scope closes the stream, so all bytes are in the file before the first pass
        // opens it.
        std::ofstream out("FUZZ.ZIP", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // With a last byte of 0xC9 (201) the listing uses key 201 % 7 = 5, reversed and brief, the
    // test pass uses key 25 % 7 = 4, and labels are restored.
    const uint8_t knob = size == 0 ? 0 : data[size - 1];
    const uint32_t archive_size = static_cast<uint32_t>(size);
    {
        Pass listing;
        listing.options.view = true;
        listing.options.sort_key = static_cast<unkavro::SortKey>(knob % 7);
        listing.options.reverse = (knob & 0x80) != 0;
        listing.options.brief = (knob & 0x40) != 0;
        run_once(listing.settings, listing.run, archive_size);
    }
    {
        Pass testing;
        testing.options.output_mode = unkavro::OUTPUT_TEST;
        testing.options.password_text = "secret";
        testing.options.sort_key = static_cast<unkavro::SortKey>((knob >> 3) % 7);
        run_once(testing.settings, testing.run, archive_size);
    }
    {
        Pass console;
        console.options.output_mode = unkavro::OUTPUT_CONSOLE;
        run_once(console.settings, console.run, archive_size);
    }
    {
        Pass files;
        files.options.keep_paths = true;
        files.options.overwrite = true;
        files.options.restore_labels = (knob & 1) != 0;
        files.options.password_text = "secret";
        std::strcpy(files.settings.names.destination, "OUT/");
        run_once(files.settings, files.run, archive_size);
    }
    std::error_code ignored;
    std::filesystem::remove_all("OUT", ignored);
    return 0;
}
