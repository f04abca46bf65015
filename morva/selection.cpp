// The wildcard matcher and the selection of entries.
#include "morva/selection.h"

#include <cstring>

#include "dos/devices.h"
#include "dos/names.h"
#include "morva/settings.h"

namespace morva {

int match_entry_spec(const char* candidate, const char* pattern) {
    size_t c = 0;
    size_t p = 0;
    bool dot_seen = false;
    if (pattern[p] == '\\') ++p;
    if (candidate[c] == '\\') ++c;
    // Takes the next candidate character; the candidate is never read beyond its end.
    auto take = [&]() {
        char x = candidate[c];
        if (x) ++c;
        if (x == '.') dot_seen = true;
        return x;
    };
    for (;;) {
        char x = take();
        char y = pattern[p];
        if (y) ++p;
        // A star takes at least one character unless the candidate has ended, then runs to the
        // next place of the pattern character after it, a backslash or the end. "README" against
        // "*.*": the first star reaches the end, the dot is excused below, the second star meets
        // both ends, giving 1.
        if (y == '*') {
            y = pattern[p];
            if (y) ++p;
            if (x != '\0') {
                do {
                    x = take();
                } while (x != y && x != '\0' && x != '\\');
            }
        }
        if (x == y || y == '?') {
            if (x == '\0') return 1;
            continue;
        }
        if (y == '.' && !dot_seen && (x == '\0' || x == '\\')) {
            // The pattern's own backslash must still meet this one: "DOCS\A" against "DOCS.\A"
            // passes over the dot, then compares the two backslashes.
            if (x) --c;  // give it back
            continue;
        }
        return 0;
    }
}

bool is_selected(const RunSettings& settings, const char* directory_path, const char* name) {
    // An empty list with match_all off falls through the loop and selects nothing.
    if (settings.file_count == 0 && settings.match_all) return true;
    for (uint32_t i = 0; i < settings.file_count; ++i) {
        const char* spec = settings.file_list[i];
        char candidate[2 * 96];
        if (!std::strchr(spec, '\\')) {
            std::strcpy(candidate, name);
        } else {
            std::strcpy(candidate, directory_path);
            std::strcat(candidate, "\\");
            std::strcat(candidate, name);
        }
        if (match_entry_spec(candidate, spec)) return true;
    }
    return false;
}

bool is_safe_entry_name(const char* name) {
    // NUL has the form of a valid 8.3 name, so the device test is needed as well.
    return dos::names::is_valid_83(name) && !dos::is_device_name(name);
}

}  // namespace morva
