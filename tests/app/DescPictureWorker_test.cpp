// The picture work's helper thread: jobs run one after another on one thread other than the caller's,
// results and exceptions come back through their futures, and its end waits for the jobs handed over.

#include "app/core/dataservice/DescPictureWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(DescPictureWorker, JobsRunInOrderOnOneThreadOfTheirOwn) {
    CDescPictureWorker worker;
    std::vector<int> order;  // written by the helper only, read after every future was taken
    std::vector<std::future<std::thread::id>> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(worker.Run([&order, i] {
            // An early job that takes longer still ends before a later one starts.
            if (i == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            order.push_back(i);
            return std::this_thread::get_id();
        }));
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

TEST(DescPictureWorker, AJobsExceptionReachesItsFutureAndTheNextJobRuns) {
    CDescPictureWorker worker;
    std::future<int> failing = worker.Run([]() -> int { throw std::runtime_error("no picture"); });
    std::future<int> next = worker.Run([] { return 7; });
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_EQ(next.get(), 7);
}

TEST(DescPictureWorker, ItsEndWaitsForTheJobsHandedOver) {
    std::atomic<int> done{0};
    {
        CDescPictureWorker worker;
        for (int i = 0; i < 5; ++i)
            worker.Run([&done] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++done;
            });
    }
    EXPECT_EQ(done.load(), 5);
    CDescPictureWorker unused;  // never started: nothing to wait for
}

}  // namespace
