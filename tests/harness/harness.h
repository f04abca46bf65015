// Process-level test harness: runs a built program in a fresh scratch directory.
//
// A Sandbox is a temporary directory that the test fills with files (contents,
// modification times, DOS attributes), then runs a program in with given arguments,
// environment and standard input (a pipe, or a pseudo-terminal for keyboard
// prompts). Standard output comes back as raw bytes with the exit code, and the
// test inspects the files afterwards. The directory is removed when the Sandbox
// goes out of scope.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace harness {

struct RunOptions {
    // Bytes fed to standard input (through a pipe, closed after them, or typed into
    // the pseudo-terminal when use_pty is set).
    std::string input;
    // Standard input and output are a pseudo-terminal instead of pipes. The output
    // then holds what the terminal showed (the program's bytes; no echo is added
    // while the program has the terminal in raw mode).
    bool use_pty = false;
    // Extra environment variables (on top of the defaults below); an empty value
    // removes a default.
    std::map<std::string, std::string> env;
    // Working directory relative to the sandbox root.
    std::string cwd;
    // RLIMIT_FSIZE for the child, to simulate a full disk.
    std::optional<uint64_t> file_size_limit;
    // Standard output is a pipe whose reader has already gone (as after `| head`
    // took its lines): every write the program makes meets the closed pipe.
    // The output of the result stays empty.
    bool output_closed = false;
    // Send SIGINT once the output contains this text (simulates Ctrl-Break).
    std::optional<std::string> interrupt_after;
    int timeout_seconds = 60;
};

struct RunResult {
    std::string output;  // standard output, raw bytes
    std::string errors;  // standard error (empty with use_pty: it shares the terminal)
    int exit_code = -1;  // -1 when killed by a signal or timed out
    int signal = 0;      // the signal that ended the program (0: it exited)
    bool timed_out = false;
};

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path path(const std::string& relative) const { return root_ / relative; }

    void write_file(const std::string& relative, const std::string& bytes);
    std::string read_file(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    void make_dir(const std::string& relative);
    // Names in a directory (sorted), for "nothing else was left behind" checks.
    std::vector<std::string> list_dir(const std::string& relative = "") const;

    // Modification time as a local calendar time, and as packed DOS date/time.
    void set_mtime(const std::string& relative, int year, int month, int day, int hour,
                   int minute, int second);
    void set_dos_time(const std::string& relative, uint16_t date, uint16_t time);
    void get_dos_time(const std::string& relative, uint16_t& date, uint16_t& time) const;

    // DOS attributes as the layer keeps them: read-only in the write permission,
    // hidden/system/archive in the user.DOSATTRIB extended attribute.
    void set_dos_attributes(const std::string& relative, uint8_t attributes);
    uint8_t dos_attributes(const std::string& relative) const;
    // Whether this file system keeps extended attributes.
    bool has_xattrs() const;

    // Runs program (a path, typically from a compile definition) with arguments.
    // Default environment: PATH, HOME=<sandbox>, TZ=UTC, LANG=C, DOS_DRIVE_C=<sandbox>.
    RunResult run(const std::string& program, const std::vector<std::string>& args,
                  const RunOptions& options = {}) const;

private:
    std::filesystem::path root_;
};

// Whether a peer tool is on PATH, and whether this is a CI run (CI set to anything).
bool tool_available(const std::string& name);
bool in_ci();

}  // namespace harness

// Skips the test when the peer tool is missing, or fails it in CI, where every peer
// must be installed. The configure step lists the missing peers too, since ctest
// shows a skipped test's name but not its reason.
#define HARNESS_TOOL_HINT " (scripts/deps.sh installs it)"
#define REQUIRE_TOOL(name)                                                                                \
    do {                                                                                                  \
        if (!::harness::tool_available(name)) {                                                           \
            if (::harness::in_ci()) FAIL() << "peer tool missing in CI: " << (name) << HARNESS_TOOL_HINT; \
            GTEST_SKIP() << "peer tool not installed: " << (name) << HARNESS_TOOL_HINT;                   \
        }                                                                                                 \
    } while (0)
