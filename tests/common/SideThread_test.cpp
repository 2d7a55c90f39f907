#include "common/SideThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

TEST(SideThreadTest, RunsEachJobBesideTheOwnerOnOneThreadKeptFromJobToJob) {
    CSideThread side;
    std::thread::id first;
    std::thread::id second;
    std::atomic<bool> release{false};
    side.Start([&] {
        first = std::this_thread::get_id();
        while (!release.load())
            std::this_thread::yield();
    });
    // The owner goes on while the job runs: the job waits for it.
    release = true;
    side.Wait();
    side.Start([&] { second = std::this_thread::get_id(); });
    side.Wait();
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(first, second);
}

TEST(SideThreadTest, AJobsExceptionIsThrownByWaitOnlyOnceAndQuietWaitDropsIt) {
    CSideThread side;
    side.Start([] { throw std::runtime_error("the fetch failed"); });
    try {
        side.Wait();
        FAIL() << "the job's exception must reach the owner";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the fetch failed");
    }
    EXPECT_NO_THROW(side.Wait()) << "nothing left to throw";
    side.Start([] { throw std::runtime_error("dropped"); });
    side.WaitQuietly();
    int value = 0;
    side.Start([&] { value = 7; });
    EXPECT_NO_THROW(side.Wait());
    EXPECT_EQ(value, 7);
}

TEST(SideThreadTest, WaitWithoutAJobReturnsAndTheEndWaitsForARunningJob) {
    std::atomic<bool> finished{false};
    {
        CSideThread idle;
        EXPECT_NO_THROW(idle.Wait());
    }
    {
        CSideThread side;
        side.Start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        });
    }
    EXPECT_TRUE(finished.load()) << "the destructor waited for the job";
}

TEST(SideThreadTest, WhatAJobHoldsIsReleasedBeforeWaitReturns) {
    CSideThread side;
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    side.Start([kept = std::move(held)] { (void)*kept; });
    side.Wait();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
