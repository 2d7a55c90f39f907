/*
 * Checks that the lock's holder may enter it again and that the scoped lock lets go when an
 * exception passes.
 */
#include "common/CritSec.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

// Tries from another thread, because try_lock on the holding thread would succeed by re-entry. A
// lock it gets is given back before the join.
bool TakenByAnotherThread(CCritSec& lock) {
    bool taken = false;
    std::thread other([&] {
        taken = lock.try_lock();
        if (taken)
            lock.unlock();
    });
    other.join();
    return taken;
}

}  // namespace

TEST(CritSec, TheHoldingThreadMayEnterAgain) {
    CCritSec lock;
    CCritSecLock outer(lock);
    {
        CCritSecLock inner(lock);  // would deadlock with a non-re-entrant lock
        EXPECT_FALSE(TakenByAnotherThread(lock));
    }
    // Leaving the inner level keeps the outer one.
    EXPECT_FALSE(TakenByAnotherThread(lock));
}

TEST(CritSec, TheScopedLockLeavesWhenAnExceptionPasses) {
    CCritSec lock;
    try {
        CCritSecLock guard(lock);
        throw std::runtime_error("passing");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(TakenByAnotherThread(lock));
}
