// zipfix_tool: writes the fixture archives (SHRUNK.ZIP, REDUCED.ZIP, IMPLODED.ZIP)
// or the timing corpus (CORPSHR.ZIP, CORPRED.ZIP, CORPIMP.ZIP) into a directory.
//   zipfix_tool fixtures DIR
//   zipfix_tool corpus DIR [MEGABYTES]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixtures.h"
#include "zip_writer.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zipfix_tool fixtures|corpus DIR [MEGABYTES]\n");
        return 2;
    }
    const std::string dir = argv[2];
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
    } else if (std::strcmp(argv[1], "corpus") == 0) {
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
