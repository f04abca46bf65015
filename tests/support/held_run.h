// A run of a test build of a program that stops at a known point of its work
// until the test lets it go, so that the test acts exactly there. The program
// opens the FIFO named by its hold variable for reading, which waits for the
// test's writer; closing the writer lets the run go on.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/harness.h"

namespace test_support {

class HeldRun {
public:
    // env holds the variable that names the point; fifo_variable is given the
    // FIFO's path.
    HeldRun(const harness::Sandbox& box, const std::string& exe, const std::vector<std::string>& args,
            std::map<std::string, std::string> env, const std::string& fifo_variable) {
        fifo_ = hold_box_.path("HOLD").string();
        if (::mkfifo(fifo_.c_str(), 0600) != 0) return;
        harness::RunOptions options;
        env[fifo_variable] = fifo_;
        options.env = env;
        thread_ = std::thread([this, &box, exe, args, options] {
            result_ = box.run(exe, args, options);
            ended_ = true;
            // A run that ended without stopping ends the test's wait as well.
            reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        });
        // Returns once the run has stopped at the point (or has ended).
        writer_ = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
        held_ = !ended_;
    }
    ~HeldRun() { release(); }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;

    bool held() const { return held_; }
    // Lets the run go on and waits for its end.
    const harness::RunResult& release() {
        if (writer_ >= 0) ::close(writer_);
        writer_ = -1;
        if (thread_.joinable()) thread_.join();
        if (reader_ >= 0) ::close(reader_);
        reader_ = -1;
        return result_;
    }

private:
    harness::Sandbox hold_box_;  // the FIFO lives apart from the files the run sees
    std::string fifo_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    bool held_ = false;
    int writer_ = -1;
    int reader_ = -1;
    harness::RunResult result_;
};

}  // namespace test_support
