// Shared helpers of the UNKAVRO tests: running the program in a sandbox and the
// fixed texts that open every run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "zip_builder.h"

namespace unkavro_test {

inline harness::RunResult run(const harness::Sandbox& box, const std::vector<std::string>& args,
                              harness::RunOptions options = {}) {
    return box.run(UNKAVRO_EXE, args, options);
}

inline std::string banner() {
    return "UNKAVRO  ZIP archive extractor  Version 1.10  15 March 1991\r\n"
           "Lists, tests and extracts stored, shrunk, reduced and imploded members.\r\n"
           "Type UNKAVRO -h for options, -l for more\r\n";
}

// The banner and the line that announces an archive.
inline std::string opening(const std::string& archive) {
    return banner() + "\r\nSearching ZIP archive " + archive + "\r\n";
}

inline std::string nothing_done() { return "\r\nUNKAVRO: No members found to extract, test or list\r\n"; }

inline zipbuild::Member stored(const std::string& name, const std::string& data) {
    zipbuild::Member m;
    m.name = name;
    m.data = data;
    return m;
}

inline void write_zip(harness::Sandbox& box, const std::string& path, const zipbuild::Archive& archive) {
    box.write_file(path, zipbuild::build(archive));
}

}  // namespace unkavro_test
