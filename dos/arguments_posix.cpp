// The command tail in code page 437.
//
// A name typed in a UTF-8 terminal or expanded by the shell arrives as UTF-8 bytes;
// the programs compare and store names as code page 437, so the arguments are
// converted once, before the program looks at them. A character the code page does
// not have cannot name a DOS file: the argument is refused as a whole rather than
// changed into another name.
#include <cstring>
#include <string>

#include "dos/host.h"
#include "dos/names.h"
#include "dos/system.h"

namespace dos {

int take_arguments(int argc, char** argv) {
    check_break();
    if (!host::locale_is_utf8()) return 0;
    int refused = 0;
    for (int i = 1; i < argc; ++i) {
        const size_t length = std::strlen(argv[i]);
        std::string converted;
        if (!names::utf8_to_cp437(std::string_view(argv[i], length), converted)) {
            converted = names::utf8_to_cp437_shown(std::string_view(argv[i], length));
            if (refused == 0) refused = i;
        }
        // Each code page 437 byte stands for at least as many UTF-8 bytes.
        std::memcpy(argv[i], converted.c_str(), converted.size() + 1);
    }
    return refused;
}

}  // namespace dos
