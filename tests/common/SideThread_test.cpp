// The side thread: jobs run one after another on one thread other than the owner's, results and
// exceptions come back through their futures, and its end waits for the jobs handed over.

#include "common/SideThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(SideThreadTest, JobsRunInOrderOnOneThreadOfTheirOwnBesideTheOwner) {
    CSideThread side;
    std::vector<int> order;  // written by the side thread only, read after every future was taken
    std::vector<std::future<std::thread::id>> ids;
    std::atomic<bool> ownerWentOn{false};
    for (int i = 0; i < 20; ++i)
        ids.push_back(side.Run([&order, &ownerWentOn, i] {
            // The first job waits for the owner: the owner goes on while its jobs run. An early job that
            // takes longer still ends before a later one starts.
            if (i == 0)
                while (!ownerWentOn.load())
                    std::this_thread::yield();
            order.push_back(i);
            return std::this_thread::get_id();
        }));
    ownerWentOn = true;
    std::set<std::thread::id> threads;
    for (auto& id : ids)
        threads.insert(id.get());
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[size_t(i)] = i;
    EXPECT_EQ(order, expected);
}

TEST(SideThreadTest, AJobsExceptionReachesItsFutureOrIsDroppedQuietlyAndTheNextJobRuns) {
    CSideThread side;
    std::future<int> failing = side.Run([]() -> int { throw std::runtime_error("no picture"); });
    std::future<int> next = side.Run([] { return 7; });
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_EQ(next.get(), 7);
    std::future<void> dropped = side.Run([] { throw std::runtime_error("the store failed"); });
    WaitQuietly(dropped);
    std::future<void> none;
    WaitQuietly(none);  // no job: nothing to wait for
    EXPECT_EQ(side.Run([] { return 8; }).get(), 8);
}

TEST(SideThreadTest, ItsEndWaitsForTheJobsHandedOver) {
    std::atomic<int> done{0};
    {
        CSideThread side;
        for (int i = 0; i < 5; ++i)
            side.Run([&done] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++done;
            });
    }
    EXPECT_EQ(done.load(), 5);
    CSideThread unused;  // never started: nothing to wait for
}

}  // namespace
