// A reader for the project's hand-written man(7) pages, just enough to compare what
// a page lists with what the program takes.
//
// The pages put every listed command, option and exit status in a tagged paragraph
// (.TP, then one tag line); a tag may name several forms separated by ", ". The
// reader turns tag and paragraph into plain text, the way a terminal shows them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace man {

struct Item {
    std::string tag;   // plain text of the tag line
    std::string text;  // plain text of the paragraph, lines joined by spaces
};

struct Page {
    // Tagged paragraphs by section name in upper case (.SH, or .SS for a
    // subsection, which collects its own).
    std::map<std::string, std::vector<Item>> sections;
};

Page read_page(const std::filesystem::path& path);

// One roff line as plain text: macro arguments joined as the macro sets them,
// font changes dropped, escapes for dashes, quotes and backslashes resolved.
std::string plain(const std::string& roff_line);

// The forms of a tag ("-e[cdenps], -x[cdenps]" gives both).
std::vector<std::string> tag_forms(const std::string& tag);

}  // namespace man
