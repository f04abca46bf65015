/*
 * Collects tag and paragraph pairs from a man page under their section headings, as plain text.
 * read_page walks the lines with a small state machine and passes headings, tags and text through
 * plain, which splits a macro line into arguments, joins them and then resolves the escapes.
 * tag_forms is a separate step for callers to run on a finished tag.
 */
#include "tests/install/man_page.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace man {
namespace {

// Macro arguments, double quotes grouping words.
std::vector<std::string> macro_arguments(const std::string& rest) {
    std::vector<std::string> args;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == ' ') ++i;
        if (i >= rest.size()) break;
        std::string arg;
        if (rest[i] == '"') {
            for (++i; i < rest.size() && rest[i] != '"'; ++i) arg += rest[i];
            // Steps over the closing quote; if that is missing, i ends past the size and the outer
            // loop stops.
            ++i;
        } else {
            while (i < rest.size() && rest[i] != ' ') arg += rest[i++];
        }
        args.push_back(arg);
    }
    return args;
}

std::string special_character(const std::string& name) {
    static const std::map<std::string, std::string> names = {
        {"dq", "\""}, {"aq", "'"}, {"rs", "\\"}, {"em", "--"}, {"en", "-"}, {"bu", "*"}};
    auto found = names.find(name);
    return found == names.end() ? "?" : found->second;
}

std::string resolve_escapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'f') {  // font change: \fB, \f(CW, \f[I]
            // Each branch leaves i on the last character of the escape, the W of \f(CW, because
            // the loop then steps past it.
            if (i + 1 < text.size() && text[i + 1] == '(') i += 3;
            else if (i + 1 < text.size() && text[i + 1] == '[') i = text.find(']', i);
            else ++i;
            if (i == std::string::npos) break;
        } else if (c == '(') {
            out += special_character(text.substr(i + 1, 2));
            i += 2;
        } else if (c == 'e') {
            out += '\\';
        } else if (c == '&' || c == '^' || c == '|') {
        } else {
            out += c;  // \- \  \$ and the like stand for the character
        }
    }
    return out;
}

}  // namespace

std::string plain(const std::string& line) {
    if (line.empty() || line[0] != '.') return resolve_escapes(line);
    const size_t space = line.find(' ');
    const std::string macro = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
    const std::vector<std::string> args =
        macro_arguments(space == std::string::npos ? std::string() : line.substr(space + 1));
    std::string joined;
    const bool alternating = macro.size() == 2 && macro.find_first_not_of("BIR") == std::string::npos;
    if (macro == "B" || macro == "I" || alternating) {
        for (size_t i = 0; i < args.size(); ++i) {
            if (i > 0 && !alternating) joined += ' ';
            joined += args[i];
        }
    }
    // Escapes come after the split, so a quote made by \(dq cannot group words.
    return resolve_escapes(joined);
}

std::vector<std::string> tag_forms(const std::string& tag) {
    std::vector<std::string> forms;
    size_t start = 0;
    for (;;) {
        const size_t comma = tag.find(", ", start);
        // With no comma left the count is huge, and substr stops at the end of the tag.
        forms.push_back(tag.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 2;
    }
    return forms;
}

Page read_page(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    Page page;
    std::string section;
    std::vector<Item>* items = nullptr;
    bool tag_next = false;
    bool in_item = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0 || line.rfind(".SS", 0) == 0) {
            // Read as a .B line, a heading gives the same name with or without quotes.
            section = plain(".B" + line.substr(3));
            for (char& c : section) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Map elements stay in place, so this pointer survives later insertions; a repeated
            // heading adds to the same list.
            items = &page.sections[section];
            in_item = tag_next = false;
        } else if (line == ".TP") {
            // A tag before the first heading has no list to go to and is ignored.
            tag_next = items != nullptr;
            in_item = false;
        } else if (tag_next) {
            items->push_back({plain(line), ""});
            tag_next = false;
            in_item = true;
        } else if (line == ".PP" || line == ".RS" || line == ".EX") {
            // Text after these macros belongs to no item until the next tag.
            in_item = false;
        } else if (in_item) {
            std::string text = plain(line);
            // Blank lines and other macros come out empty and must not add a space.
            if (text.empty()) continue;
            std::string& paragraph = items->back().text;
            if (!paragraph.empty()) paragraph += ' ';
            paragraph += text;
        }
    }
    return page;
}

}  // namespace man
