// The thread count setting and the worker pool.
#include "common/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(ThreadCount, SettingTable) {
    struct Case {
        const char* setting;
        unsigned processors;
        unsigned expected;
    } cases[] = {
        {nullptr, 6, 6},  {"", 6, 6},      {"1", 6, 1},    {"4", 2, 4},     {"256", 1, 256},
        {"0", 6, 6},      {"257", 6, 6},   {"-2", 6, 6},   {"3x", 6, 6},    {"x", 6, 6},
        {nullptr, 0, 1},  {nullptr, 999, 256},
    };
    // A setting from 1 to 256 is taken even above the processor count: "4" on 2 processors gives
    // 4. The other settings fall back to the processor count, itself held to 1..256, so 0 gives 1
    // and 999 gives 256.
    for (const Case& c : cases)
        EXPECT_EQ(common::thread_count_from(c.setting, c.processors), c.expected)
            << (c.setting ? c.setting : "(unset)") << " " << c.processors;
}

TEST(WorkPool, OneThreadRunsJobsInTheirOrderAndManyRunThemAll) {
    std::vector<int> order;
    // Declared before the pool's block, like the vector, so that both outlive the pool whose jobs
    // refer to them.
    common::DoneFlag last;
    {
        common::WorkPool pool(1);
        // The one thread is held by the first job until all are in.
        common::DoneFlag all_in;
        pool.submit([&all_in] { all_in.wait(); });
        for (int i = 0; i < 5; ++i) pool.submit([&order, i] { order.push_back(i); });
        // Submitted after the five numbered jobs but queued ahead of them, hence the -1 in front.
        pool.submit_first([&order] { order.push_back(-1); });
        pool.submit([&last] { last.set(); });
        all_in.set();
        last.wait();
    }
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 1, 2, 3, 4}));

    std::atomic<int> sum{0};
    std::vector<common::DoneFlag> done(16);
    {
        common::WorkPool pool(4);
        // Jobs may overlap, so the sum is atomic and each job sets only its own flag. 0 + 1 + ...
        // + 15 is 120.
        for (int i = 0; i < 16; ++i) pool.submit([&, i] { sum += i; done[i].set(); });
        for (common::DoneFlag& d : done) d.wait();
    }
    EXPECT_EQ(sum.load(), 120);
}

}  // namespace
