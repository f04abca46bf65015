// zipfix_tool: writes the fixture archives (SHRUNK.ZIP, REDUCED.ZIP, IMPLODED.ZIP)
// or the timing corpus (CORPSHR.ZIP, CORPRED.ZIP, CORPIMP.ZIP) into a directory.
//   zipfix_tool fixtures DIR
//   zipfix_tool corpus DIR [MEGABYTES]
//   zipfix_tool seeds DIR    (fuzz seeds: DIR/unshrink, DIR/unreduce, DIR/explode,
//                             and small whole archives in DIR/archive)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixtures.h"
#include "zip_writer.h"

// Turns generated fixtures into files under DIR, with the first argument choosing the set. The
// fixtures and corpus commands pass each list through save, which converts it to members, builds
// the archive and writes it. The seeds command writes one raw input file per fixture, then
// archives of the small members. Bad usage or an unknown command returns 2, and a failed archive
// write ends the run with 1.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zipfix_tool fixtures|corpus DIR [MEGABYTES]\n");
        return 2;
    }
    const std::string dir = argv[2];
    // The lambda has no result to test: a failed write exits the whole program, so later archives
    // are not attempted while those already written stay.
    auto save = [&](const char* name, const std::vector<zipfix::Fixture>& f) {
        const std::string path = dir + "/" + name;
        if (!zipfix::save_file(path, zipfix::write_zip(zipfix::to_members(f)))) {
            std::fprintf(stderr, "zipfix_tool: cannot write %s\n", path.c_str());
            std::exit(1);
        }
    };
    if (std::strcmp(argv[1], "fixtures") == 0) {
        save("SHRUNK.ZIP", zipfix::shrunk_fixtures());
        save("REDUCED.ZIP", zipfix::reduced_fixtures());
        save("IMPLODED.ZIP", zipfix::imploded_fixtures());
    } else if (std::strcmp(argv[1], "seeds") == 0) {
        // Fuzz input: flags, uncompressed size / 16 (two bytes), fill size, data.
        auto seeds = [&](const char* sub, const std::vector<zipfix::Fixture>& f) {
            const std::string d = dir + "/" + sub;
            std::system(("mkdir -p '" + d + "'").c_str());
            for (const zipfix::Fixture& x : f) {
                // Adding 1 after the division makes size16 * 16 exceed the original size: 40 bytes
                // give 3, or 48. The cap keeps the value within two bytes.
                const uint32_t size16 = static_cast<uint32_t>(std::min<size_t>(x.original.size() / 16 + 1, 0xFFFF));
                // Methods 2 to 5 carry their variant in the method number, so it is stored as 0 to
                // 3; method 4 gives 2. Other methods store the low byte of their own flags.
                const uint8_t flags = static_cast<uint8_t>(x.method >= 2 && x.method <= 5 ? x.method - 2 : x.flags);
                const size_t n = std::min<size_t>(x.compressed.size(), 20000);
                // The vector starts zeroed, so bytes[3], the fill size, stays 0 without being
                // assigned.
                std::vector<uint8_t> bytes(4 + n);
                bytes[0] = flags;
                // Low byte first: 0x0123 is stored as 23 01.
                bytes[1] = static_cast<uint8_t>(size16);
                bytes[2] = static_cast<uint8_t>(size16 >> 8);
                std::copy_n(x.compressed.begin(), n, bytes.begin() + 4);
                zipfix::save_file(d + "/" + x.name, bytes);
            }
        };
        seeds("unshrink", zipfix::shrunk_fixtures());
        seeds("unreduce", zipfix::reduced_fixtures());
        seeds("explode", zipfix::imploded_fixtures());
        // Whole archives of the small members only: a fuzzer that mutates them spends
        // its runs in the directory and the methods, not in copying large output.
        std::system(("mkdir -p '" + dir + "/archive'").c_str());
        // Taking the list by value lets erase_if drop entries from a private copy. Both limits are
        // needed because a long run can compress to a few bytes and still expand to a large
        // output.
        auto small = [](std::vector<zipfix::Fixture> f) {
            std::erase_if(f, [](const zipfix::Fixture& x) {
                return x.compressed.size() > 1024 || x.original.size() > 40000;
            });
            return zipfix::to_members(f);
        };
        const std::string text = "stored text\r\n";
        std::vector<zipfix::ZipMember> shrunk = small(zipfix::shrunk_fixtures());
        // Method 0 stores data unchanged, so the same 13 bytes serve as original and compressed
        // form. This adds a plain stored member beside the shrunk ones.
        shrunk.push_back(zipfix::make_member("STORED.TXT", 0, 0, {text.begin(), text.end()}, {text.begin(), text.end()}));
        // The names include the archive/ subdirectory, so joining them to dir gives the full path.
        const std::pair<const char*, std::vector<zipfix::ZipMember>> archives[] = {
            {"archive/SHRUNK.ZIP", shrunk},
            {"archive/REDUCED.ZIP", small(zipfix::reduced_fixtures())},
            {"archive/IMPLODED.ZIP", small(zipfix::imploded_fixtures())},
        };
        for (const auto& [name, members] : archives) {
            if (!zipfix::save_file(dir + "/" + name, zipfix::write_zip(members))) {
                std::fprintf(stderr, "zipfix_tool: cannot write %s/%s\n", dir.c_str(), name);
                return 1;
            }
        }
    } else if (std::strcmp(argv[1], "corpus") == 0) {
        // The size defaults to 12 megabytes, which the shift turns into 12582912 bytes. An
        // argument that does not start with a number is read as 0.
        const size_t mb = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 12;
        save("CORPSHR.ZIP", zipfix::corpus_fixtures(1, mb << 20));
        save("CORPRED.ZIP", zipfix::corpus_fixtures(2, mb << 20));
        save("CORPIMP.ZIP", zipfix::corpus_fixtures(6, mb << 20));
    } else {
        std::fprintf(stderr, "zipfix_tool: unknown command %s\n", argv[1]);
        return 2;
    }
    return 0;
}
