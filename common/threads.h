// How many threads a run may use, and the pool of worker threads that runs jobs.
//
// ARCHIVERS_THREADS sets the count: 1 keeps a program on its serial path; unset,
// 0 or anything that is not a number from 1 to 256 means one thread for each
// processor the process may run on. Work handed to the pool never calls the DOS
// layer: only the thread that runs the program reads, writes and prints.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace common {

inline constexpr unsigned MAX_THREADS = 256;

// The thread count of this run (1 to MAX_THREADS).
unsigned thread_count();
// The same from a setting's text (nullptr when unset) and a processor count.
unsigned thread_count_from(const char* setting, unsigned processors);

// Worker threads that take jobs in the order they were handed in. A job is done
// once its function has returned; whoever waits for it watches its own state.
// Threads start as jobs come, up to the given count, so a run that hands in
// little starts few.
class WorkPool {
  public:
    explicit WorkPool(unsigned threads);
    // Jobs not yet started are dropped; running ones are waited for.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    void submit(std::function<void()> job);
    // Ahead of the jobs waiting: work that others already wait for.
    void submit_first(std::function<void()> job);
    unsigned size() const { return most_; }

  private:
    void work();
    void add(std::function<void()> job, bool first);

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    unsigned most_ = 0;
    unsigned idle_ = 0;  // threads waiting for a job
    std::vector<std::thread> threads_;
};

// A flag one thread sets once and others wait for.
class DoneFlag {
  public:
    void set();
    void wait();
    bool is_set();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

}  // namespace common
