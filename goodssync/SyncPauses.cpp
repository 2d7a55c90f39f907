/*
 * Keeps the process-wide pause lengths and the replaceable wait behind one mutex, handing out
 * copies so that no caller holds a reference into the shared state.
 */
#include "goodssync/SyncPauses.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex g_lock;
SSyncPauses g_pauses;
SyncSleeper g_sleeper;

}  // namespace

SSyncPauses GetSyncPauses() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_pauses;
}

void SetSyncPauses(const SSyncPauses& pauses) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_pauses = pauses;
}

void SetSyncSleeper(SyncSleeper sleeper) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_sleeper = std::move(sleeper);
}

void SyncSleep(uint32_t milliseconds) {
    if (milliseconds == 0)
        return;
    // Copied out so that the lock is free during the wait; a sleeper that reads the pauses would
    // otherwise deadlock.
    SyncSleeper sleeper;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        sleeper = g_sleeper;
    }
    if (sleeper)
        sleeper(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
