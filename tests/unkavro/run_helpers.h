// Helpers of the tests that run peer tools beside the program: a shell command in
// the sandbox, and the line that announces a member written to a file.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/harness/harness.h"

namespace unkavro_test {

// Runs a command in the sandbox's root, quietly; returns its exit status.
inline int shell(const harness::Sandbox& box, const std::string& command) {
    return std::system(("cd '" + box.root().string() + "' && " + command + " >/dev/null 2>&1").c_str());
}

inline std::string extracting(const std::string& path) { return " Extracting: " + path + "  \r\n"; }

}  // namespace unkavro_test
