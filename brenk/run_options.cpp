// The run's settings and the path helpers every part uses.
#include "brenk/run_options.h"

#include "dos/names.h"

namespace brenk {

std::string to_slashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

std::string add_slash(std::string directory) {
    if (!directory.empty() && directory.back() != '/' && directory.back() != ':') directory += '/';
    return directory;
}

std::string upper_case(const std::string& text) { return dos::names::upper(text); }

}  // namespace brenk
