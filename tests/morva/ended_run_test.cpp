// A run ended on the way, in process (the exit hook throws, as a test or fuzz
// target has it), while a worker is still expanding the entry the run is writing:
// the run's end stops the worker before anything of the entry goes away.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/system.h"
#include "common/console.h"
#include "common/run_end.h"
#include "morva/errors.h"
#include "morva/program.h"

namespace {

struct RunEnded {
    uint8_t code;
};

int g_writes = 0;

// The second file's first piece: a Ctrl-Break, seen at the next DOS call.
void break_in_second_entry(morva::RunPoint point) {
    if (point == morva::RunPoint::EXTRACTING && ++g_writes == 2) dos::raise_break();
}

uint8_t run(const std::vector<std::string>& words) {
    std::vector<std::string> args{"morva"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        morva::run_program(static_cast<int>(args.size()), argv.data());
    } catch (const RunEnded& ended) {
        morva::clear_break_state();
        return ended.code;
    }
    return 255;
}

TEST(EndedRun, ABreakWhileAWorkerExpandsTheEntryBeingWrittenEndsCleanly) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("morva_ended_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "OUT");
    const std::filesystem::path old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ::setenv("DOS_DRIVE_C", dir.c_str(), 1);
    {
        std::ofstream("A.TXT") << "first";
        // More output than a worker may hold for the entry being written (8 MB),
        // so its worker is still at work when the run ends.
        std::string big;
        for (int i = 0; big.size() < (24u << 20); ++i) big += "line " + std::to_string(i % 977) + " of the text\n";
        std::ofstream("B.TXT") << big;
    }
    common::console_set_sink([](const char*, size_t) {});
    common::set_exit_hook([](uint8_t code) { throw RunEnded{code}; });
    ::setenv("ARCHIVERS_THREADS", "1", 1);
    ASSERT_EQ(run({"a", "ARC", "A.TXT", "B.TXT"}), 0);
    ::setenv("ARCHIVERS_THREADS", "4", 1);
    morva::set_run_point_hook(&break_in_second_entry);
    EXPECT_EQ(run({"e", "ARC", "-dOUT"}), 1);  // Ctrl-Break
    morva::set_run_point_hook(nullptr);
    // No part of B.TXT is left, and A.TXT was complete before.
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(dir / "OUT")) left.push_back(item.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"A.TXT"});
    common::set_exit_hook(nullptr);
    common::console_set_sink(nullptr);
    ::unsetenv("ARCHIVERS_THREADS");
    ::unsetenv("DOS_DRIVE_C");
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
}

}  // namespace
