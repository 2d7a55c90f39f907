#pragma once
// One wait slot: a calling thread waits for an answer that arrives on another thread (the product-server
// client's). The answer is stored under the slot's lock before the slot is signalled, so the waiter reads
// it complete after the signal. The slot takes whatever answer it is given: the product-server request
// hands it only the waiting request's own answer (CTcpOpAnswers).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class CWaitForEvent {
public:
    enum class EOutcome { Signalled, Abandoned, TimedOut, Failed };

    CWaitForEvent() = default;
    CWaitForEvent(const CWaitForEvent&) = delete;
    CWaitForEvent& operator=(const CWaitForEvent&) = delete;
    virtual ~CWaitForEvent() = default;

    // Resets the event, empties the text and clears the result. Done before the request leaves, so an
    // answer that comes back at once is still there for Wait.
    void Arm();
    // Waits up to the given time for SetResult; a signalled wait consumes the signal.
    EOutcome Wait(int64_t milliseconds);
    // Stores the text and the result and signals the event.
    void SetResult(int32_t result, const std::string& text);

    int32_t Result();
    std::string Text();

private:
    std::mutex m_lock;
    std::condition_variable m_event;
    bool m_signalled = false;
    std::string m_text;  // the answer bytes as they arrived (UTF-8 JSON)
    int32_t m_result = 0;
};
