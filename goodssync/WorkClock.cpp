#include "goodssync/WorkClock.h"

#include "common/TickCounter.h"

void CWorkClock::Start() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_start = GetTickCount();
    m_heldMs = 0;
    m_held = false;
}

void CWorkClock::Hold(bool held) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (held == m_held)
        return;
    m_held = held;
    if (held)
        m_heldSince = GetTickCount();
    else
        m_heldMs += GetTickCount() - m_heldSince;
}

uint32_t CWorkClock::WorkedMs() const {
    std::lock_guard<std::mutex> guard(m_lock);
    // Differences of the 32-bit tick count stay right across one wrap of it.
    const uint32_t now = m_held ? m_heldSince : GetTickCount();
    return now - m_start - m_heldMs;
}
