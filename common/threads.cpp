// The thread count setting and the worker pool.
#include "common/threads.h"

#include <cstdlib>

#include "dos/system.h"

namespace common {

// The processor count is clamped to 1..MAX_THREADS first, so every fallback is in range. With 4
// processors, "8" gives 8, while "0", "12x" and "300" give 4.
unsigned thread_count_from(const char* setting, unsigned processors) {
    if (processors < 1) processors = 1;
    if (processors > MAX_THREADS) processors = MAX_THREADS;
    if (setting == nullptr || *setting == '\0') return processors;
    char* end = nullptr;
    const long value = std::strtol(setting, &end, 10);
    // Text without digits leaves end at its start, and an overflowing number comes back as the
    // limit of long, so both are refused here.
    if (*end != '\0' || value < 1 || value > static_cast<long>(MAX_THREADS)) return processors;
    return static_cast<unsigned>(value);
}

unsigned thread_count() { return thread_count_from(dos::get_environment("ARCHIVERS_THREADS"), dos::processor_count()); }

WorkPool::WorkPool(unsigned threads) : most_(threads) { threads_.reserve(threads); }

WorkPool::~WorkPool() {
    {
        // Set under the lock, so a worker between testing its condition and going to sleep cannot
        // miss the stop.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkPool::submit(std::function<void()> job) { add(std::move(job), false); }
void WorkPool::submit_first(std::function<void()> job) { add(std::move(job), true); }

// idle_ still counts woken workers that have not retaken the lock, so it is compared with the
// queue length: with one idle and two jobs queued, a thread is added.
void WorkPool::add(std::function<void()> job, bool first) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (first) {
            queue_.push_front(std::move(job));
        } else {
            queue_.push_back(std::move(job));
        }
        // A job more than the waiting threads take: one more thread, if allowed.
        if (queue_.size() > idle_ && threads_.size() < most_) threads_.emplace_back([this] { work(); });
    }
    ready_.notify_one();
}

void WorkPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run without the lock, so other workers can take jobs and this one may submit more. An
        // exception leaving the job would end the process.
        job();
    }
}

// Notified under the lock: a waiter may destroy the flag as soon as it sees it set.
void DoneFlag::set() {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    changed_.notify_all();
}

void DoneFlag::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once when the flag is already set; nothing clears it.
    changed_.wait(lock, [this] { return done_; });
}

bool DoneFlag::is_set() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

}  // namespace common
