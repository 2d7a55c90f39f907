/*
 * Serves the tick count through an atomic function pointer, so the source can be swapped while
 * other threads read.
 */
#include "common/TickCounter.h"

#include <atomic>
#include <chrono>

namespace {

uint32_t MonotonicTickCount() {
    using namespace std::chrono;
    const auto sinceStart = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    // The cast keeps the count modulo 2^32: 4294967297 ms reads as 1.
    return static_cast<uint32_t>(sinceStart.count());
}

std::atomic<TickSource> g_tickSource{&MonotonicTickCount};

}  // namespace

uint32_t GetTickCount() { return g_tickSource.load(std::memory_order_acquire)(); }

void SetTickSource(TickSource source) {
    g_tickSource.store(source ? source : &MonotonicTickCount, std::memory_order_release);
}
