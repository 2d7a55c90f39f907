#pragma once
// The time a run spent working: the milliseconds since it started less those it stood still while held
// (the seller asked whether to cancel). The download's time left is paced by it, so that a question left
// open neither ages the estimate nor lengthens it.
//
// Any thread: the worker starts it, the UI thread holds and releases it and reads it.

#include <cstdint>
#include <mutex>

class CWorkClock {
public:
    // From now on, nothing held.
    void Start();
    // Stops the clock while held; a second hold or release changes nothing.
    void Hold(bool held);
    // The milliseconds worked since Start; it stands still while held.
    uint32_t WorkedMs() const;

private:
    mutable std::mutex m_lock;
    uint32_t m_start = 0;
    uint32_t m_heldMs = 0;  // the holds that ended
    bool m_held = false;
    uint32_t m_heldSince = 0;
};
