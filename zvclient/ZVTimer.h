#pragma once
// Reactor timers bound to the reactor of the framework thread that schedules them.

#include <ace/Event_Handler.h>
#include <ace/Time_Value.h>

#include <atomic>

class CZVTimer;

class IZVTimerSink {
public:
    virtual void OnTimer(CZVTimer* timer) = 0;
    virtual ~IZVTimerSink() = default;
};

class CZVTimer : public ACE_Event_Handler {
public:
    CZVTimer() = default;
    // Clears the sink and cancels a scheduled timer, so no expiry reaches a destroyed timer.
    ~CZVTimer() override;

    // Schedules the timer on the current framework thread's reactor (the default reactor when there is
    // none): first after `interval`, then every `interval` unless `once`. A timer scheduled before is
    // cancelled first. Answers the reactor's timer id.
    long Schedule(IZVTimerSink* sink, const ACE_Time_Value& interval, bool once);
    // Makes the timer idle; harmless when it is idle already.
    int Cancel();

    int handle_timeout(const ACE_Time_Value& now, const void* act) override;

    static ACE_Time_Value Milliseconds(uint32_t ms);

private:
    std::atomic<IZVTimerSink*> m_sink{nullptr};
    bool m_scheduled = false;  // set by the first schedule and never cleared
};
