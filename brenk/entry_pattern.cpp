// The entry matcher. It walks pattern and name once, part by part, and never
// backtracks: an asterisk in the base part skips the rest of the name's base
// part, so only "*" and "?" may follow it there, and an asterisk in the
// extension matches whatever is left.
#include "brenk/entry_pattern.h"

#include <string>

#include "brenk/archive.h"
#include "brenk/run_state.h"

namespace brenk {

namespace {

bool ends_part(char c) { return c == '.' || c == '\0'; }
bool is_wild(char c) { return c == '*' || c == '?'; }

}  // namespace

bool matches_entry_pattern(const char* p, const char* n) {
    size_t i = 0;
    size_t j = 0;
    bool skip_base = false;
    // The base parts, character by character.
    for (;;) {
        const char a = n[j];
        const char b = p[i];
        if (ends_part(a)) {
            skip_base = is_wild(b);
            break;
        }
        if (ends_part(b)) break;
        if (a == b || b == '?') {
            ++i;
            ++j;
            continue;
        }
        if (b != '*') return false;
        skip_base = true;
        break;
    }
    if (skip_base) {
        while (is_wild(p[i])) ++i;
        while (!ends_part(n[j])) ++j;
        // A name without extension against a pattern extension: only "*" there
        // lets it through.
        if (n[j] == '\0' && p[i] == '.' && p[i + 1] != '\0') return p[i + 1] == '*';
    }
    // The dots.
    const char a = n[j];
    const char b = p[i];
    if (a == '.') {
        if (b != '.' && b != '\0') return false;
        ++j;
    }
    if (b == '.') {
        if (a != '.' && a != '\0') return false;
        ++i;
    }
    // The extensions.
    for (;;) {
        const char x = n[j];
        const char y = p[i];
        if (x == y || y == '?') {
            if (x != '\0') {
                ++i;
                ++j;
                continue;
            }
            if (y == '\0' || p[i + 1] == '\0') return true;
            if (p[i + 1] == '?') {
                ++i;
                continue;
            }
            return false;
        }
        return y == '*';
    }
}

bool entry_selected(const RunState& run) {
    const std::string name = upper_case(run.walk.old_header.name);
    for (const std::string& spec : run.options.file_specs) {
        if (matches_entry_pattern(upper_case(spec).c_str(), name.c_str())) return true;
    }
    return false;
}

}  // namespace brenk
