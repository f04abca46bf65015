// Expected console texts of the tests: the programs end every line with CR LF.
#pragma once

#include <string>

namespace test_support {

// The text with each "\n" written as CR LF.
inline std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace test_support
