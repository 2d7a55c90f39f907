/*
 * Ties an ACE timer to the reactor of the scheduling thread and passes its expiries to a sink. The
 * atomic sink pointer is the switch: Schedule sets it, Cancel and the destructor clear it, and an
 * expiry that finds it null delivers nothing.
 */
#include "zvclient/ZVTimer.h"

#include "zvclient/ZVThreadManager.h"

#include <ace/Reactor.h>

CZVTimer::~CZVTimer() {
    m_sink = nullptr;
    if (m_scheduled && reactor())
        reactor()->cancel_timer(this, 1);
}

long CZVTimer::Schedule(IZVTimerSink* sink, const ACE_Time_Value& interval, bool once) {
    // The old entry must go while reactor() still names the reactor that holds it, because the
    // call below may select another. The 1 keeps cancel_timer from calling handle_close.
    if (m_scheduled && reactor())
        reactor()->cancel_timer(this, 1);
    m_sink = sink;
    m_scheduled = true;
    CZVThread* thread = CZVThreadManager::Instance()->GetCurrentThread();
    ACE_Reactor* target = thread ? thread->Reactor() : ACE_Reactor::instance();
    reactor(target);
    return target->schedule_timer(this, nullptr, interval, once ? ACE_Time_Value::zero : interval);
}

int CZVTimer::Cancel() {
    m_sink = nullptr;
    if (m_scheduled && reactor())
        reactor()->cancel_timer(this, 1);
    return 0;
}

int CZVTimer::handle_timeout(const ACE_Time_Value&, const void*) {
    IZVTimerSink* sink = m_sink.load();
    if (!sink)
        return -1;  // an idle timer that still fires is taken out of the reactor
    sink->OnTimer(this);
    return 0;
}

ACE_Time_Value CZVTimer::Milliseconds(uint32_t ms) {
    ACE_Time_Value value;
    value.msec(static_cast<long>(ms));
    return value;
}
