// The host side of path containment: the DOS path's host file, with realpath over
// its parent and over a link at the path itself.
#include "dos/containment.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "dos/files.h"

namespace dos {

namespace {

bool real(const std::string& path, std::string& out) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return false;
    out = buffer;
    return true;
}

// Adding the slash before comparing keeps /data from matching /database. The root "/" already ends
// in one, and a second would match nothing.
bool within(const std::string& inner, const std::string& outer) {
    if (inner == outer) return true;
    const std::string base = outer == "/" ? outer : outer + "/";
    return inner.compare(0, base.size(), base) == 0;
}

}  // namespace

bool path_stays_inside(const char* root, const char* path) {
    char host_root[PATH_MAX];
    char host_out[PATH_MAX];
    if (!host_path(root, host_root, sizeof host_root)) return true;
    if (!host_path(path, host_out, sizeof host_out)) return true;
    std::string real_root;
    if (!real(host_root, real_root)) return true;

    // Trailing slashes are dropped so that the split below finds the real last component; a lone
    // "/" is kept.
    std::string out = host_out;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    const size_t slash = out.rfind('/');
    // The parent is resolved because the file itself may not exist yet. "/out/a.txt" gives "/out",
    // "/a.txt" gives "/" and "a.txt" gives ".".
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : out.substr(0, slash));
    std::string real_parent;
    if (!real(parent, real_parent) || !within(real_parent, real_root)) return false;

    struct stat st;
    // lstat sees the link itself, where stat would follow it. A link whose target does not exist
    // fails in realpath and is refused.
    if (::lstat(out.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::string target;
        if (!real(out, target) || !within(target, real_root)) return false;
    }
    return true;
}

}  // namespace dos
