/*
 * Passes an answer between threads: Arm clears the slot, SetResult fills it, and Wait returns once
 * it is filled or time runs out.
 */
#include "Network/WaitForEvent.h"

#include <algorithm>
#include <chrono>

void CWaitForEvent::Arm() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_signalled = false;
    m_text.clear();
    m_result = 0;
}

CWaitForEvent::EOutcome CWaitForEvent::Wait(int64_t milliseconds) {
    std::unique_lock<std::mutex> guard(m_lock);
    // The predicate accepts a signal that came before the wait and ignores spurious wake-ups; a
    // negative time counts as 0.
    if (!m_event.wait_for(guard, std::chrono::milliseconds(std::max<int64_t>(0, milliseconds)),
                          [this] { return m_signalled; }))
        return EOutcome::TimedOut;
    // Text and result stay readable after the signal is consumed.
    m_signalled = false;
    return EOutcome::Signalled;
}

void CWaitForEvent::SetResult(int32_t result, const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_text = text;
    m_result = result;
    m_signalled = true;
    m_event.notify_all();
}

int32_t CWaitForEvent::Result() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_result;
}

std::string CWaitForEvent::Text() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_text;
}
