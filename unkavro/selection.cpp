// The matcher splits both texts at their first ".": "?" stands for one character
// and "*" ends the comparison of the part it stands in. Its quirks are kept on
// purpose: "*" matches only names without an extension, README.? matches README,
// and a character after a "*" in the base part never matches anything.
#include "unkavro/selection.h"

#include <cstdlib>
#include <cstring>

#include "unkavro/options.h"

namespace unkavro {

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    char at(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    bool ended() const { return pos_ >= text_.size(); }
    void step() { ++pos_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

enum class Step { wildcard, dots };

// Step 1: the base parts; decides where to go on.
bool match_base(Cursor& p, Cursor& n, Step& next) {
    for (;;) {
        if (n.ended() || n.at() == '.') {
            next = p.at() == '*' || p.at() == '?' ? Step::wildcard : Step::dots;
            return true;
        }
        if (p.ended() || p.at() == '.') {
            next = Step::dots;
            return true;
        }
        if (p.at() == n.at() || p.at() == '?') {
            p.step();
            n.step();
            continue;
        }
        if (p.at() == '*') {
            next = Step::wildcard;
            return true;
        }
        return false;
    }
}

enum class Verdict { match, no_match, go_on };

// Step 2: after a wildcard in the base part.
Verdict after_wildcard(Cursor& p, Cursor& n) {
    while (p.at() == '*' || p.at() == '?') p.step();
    while (!n.ended() && n.at() != '.') n.step();
    if (n.ended() && p.at() == '.') {
        if (p.at(1) == '*') return Verdict::match;
        if (p.at(1) != '\0') return Verdict::no_match;
    }
    return Verdict::go_on;
}

// Step 3: the dots between base part and extension.
bool cross_dots(Cursor& p, Cursor& n) {
    const bool n_dot = !n.ended() && n.at() == '.';
    const bool p_dot = !p.ended() && p.at() == '.';
    if (n_dot && !p.ended() && !p_dot) return false;
    if (n_dot) n.step();
    if (p_dot) {
        if (!n_dot && !n.ended()) return false;
        p.step();
    }
    return true;
}

// Step 4: the extensions, where a further "." is an ordinary character.
bool match_extension(Cursor& p, Cursor& n) {
    for (;;) {
        const bool same = p.ended() ? n.ended() : (!n.ended() && p.at() == n.at());
        if (same || (!p.ended() && p.at() == '?')) {
            if (n.ended()) {
                if (p.ended()) return true;
                if (p.at(1) == '\0') return true;  // a "?" at the end of the pattern
                if (p.at(1) == '?') {
                    p.step();
                    continue;
                }
                return false;
            }
            p.step();
            n.step();
            continue;
        }
        return !p.ended() && p.at() == '*';
    }
}

}  // namespace

bool match_member_pattern(std::string_view pattern, std::string_view name) {
    Cursor p(pattern);
    Cursor n(name);
    Step next;
    if (!match_base(p, n, next)) return false;
    if (next == Step::wildcard) {
        const Verdict v = after_wildcard(p, n);
        if (v != Verdict::go_on) return v == Verdict::match;
    }
    if (!cross_dots(p, n)) return false;
    return match_extension(p, n);
}

bool select_entry(const RunSettings& settings, const ZipEntry& entry) {
    char* name = static_cast<char*>(std::malloc(entry.name_length + 1u));
    if (name == nullptr) return false;
    size_t base = 0;
    for (size_t i = 0; i < entry.name_length; ++i) {
        char c = static_cast<char>(entry.name()[i]);
        if (c == '\\') c = '/';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') base = i + 1;
        name[i] = c;
    }
    const std::string_view whole(name, entry.name_length);
    const std::string_view base_name = whole.substr(base);
    bool selected = false;
    for (const PatternNode* pattern = settings.names.patterns; pattern != nullptr && !selected; pattern = pattern->next) {
        const bool use_base = settings.options.view || (settings.options.keep_paths && std::strchr(pattern->text, '/') == nullptr);
        selected = match_member_pattern(pattern->text, use_base ? base_name : whole);
    }
    std::free(name);
    return selected;
}

}  // namespace unkavro
