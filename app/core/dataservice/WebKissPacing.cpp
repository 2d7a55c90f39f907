/*
 * Stretches an operation to a least duration by sleeping out the rest: 300 ms spent of 1000 leaves
 * 700.
 */
#include "app/core/dataservice/WebKissPacing.h"

#include <chrono>
#include <thread>

void PaceSince(const CTickCounter& started, uint32_t minimumMs) {
    const uint32_t elapsed = started.Elapsed();
    // Both values are unsigned: without this test an overrun would wrap round to a huge sleep.
    if (elapsed < minimumMs)
        SleepMilliseconds(minimumMs - elapsed);
}

void SleepMilliseconds(uint32_t milliseconds) {
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
