#pragma once
// The machine's millisecond tick count and elapsed-time measurement on it.
//
// The tick count is a 32-bit millisecond counter that wraps around after about 49.7 days; differences
// taken as unsigned 32-bit values stay right across one wrap. Tests replace the source to reach the wrap
// without waiting for it.

#include <cstdint>

// Milliseconds of a monotonic clock, truncated to 32 bits.
uint32_t GetTickCount();

// Replaces the source of GetTickCount for the whole process; nullptr returns to the monotonic clock.
using TickSource = uint32_t (*)();
void SetTickSource(TickSource source);

class CTickCounter {
public:
    CTickCounter() { Start(); }

    // Takes the current tick count as the start.
    void Start() { m_start = GetTickCount(); }

    // Milliseconds since the start, correct across one wrap of the counter.
    uint32_t Elapsed() const { return GetTickCount() - m_start; }

private:
    uint32_t m_start = 0;
};
