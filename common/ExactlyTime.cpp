#include "common/ExactlyTime.h"

#include "common/ServiceHooks.h"

#include <ctime>
#include <utility>

namespace {

constexpr uint32_t kResyncAfterSeconds = 10800;

uint32_t MachineTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1'000'000u;
    return static_cast<uint32_t>(milliseconds);  // wraps like the system's 32-bit tick count
}

int64_t MachineTime() { return static_cast<int64_t>(std::time(nullptr)); }

// Guards the making and releasing of the process-wide clock and the sources for new clocks. No clock
// operation runs under it, so it is never held together with a clock's own lock.
CCritSec& GlobalLock() {
    static CCritSec lock;
    return lock;
}

ref_ptr<CExactlyTime>& TheClock() {
    static ref_ptr<CExactlyTime> clock;
    return clock;
}

SClockSources& SourcesForNewClocks() {
    static SClockSources sources;
    return sources;
}

// Whole seconds since the base tick; the unsigned difference stays right across a wrap of the count.
uint32_t SecondsSince(uint32_t baseTick, uint32_t nowTick) { return (nowTick - baseTick) / 1000u; }

}  // namespace

ref_ptr<CExactlyTime> CExactlyTime::instance() {
    CCritSecLock guard(GlobalLock());
    ref_ptr<CExactlyTime>& clock = TheClock();
    if (!clock)
        clock = ref_ptr<CExactlyTime>(new CExactlyTime(SourcesForNewClocks()));
    return clock;
}

void CExactlyTime::SetClockSources(SClockSources sources) {
    CCritSecLock guard(GlobalLock());
    SourcesForNewClocks() = std::move(sources);
}

void ReleaseExactlyTime() {
    ref_ptr<CExactlyTime> released;
    {
        CCritSecLock guard(GlobalLock());
        released.swap(TheClock());
    }
    // The process's handle goes here, outside the global lock; the clock itself goes with the last one.
}

CExactlyTime::CExactlyTime(SClockSources sources) : m_sources(std::move(sources)) {
    if (!m_sources.TickCount)
        m_sources.TickCount = MachineTickCount;
    if (!m_sources.MachineTime)
        m_sources.MachineTime = MachineTime;
    m_baseTick = m_sources.TickCount();
    m_baseTime = m_sources.MachineTime();
}

CExactlyTime::~CExactlyTime() = default;

bool CExactlyTime::GetTime(CTime& seconds) {
    CCritSecLock guard(m_lock);
    if (!m_synchronised || SecondsSince(m_baseTick, m_sources.TickCount()) > kResyncAfterSeconds)
        SyncLocked();
    seconds = m_baseTime + SecondsSince(m_baseTick, m_sources.TickCount());
    return m_synchronised;
}

bool CExactlyTime::GetTimeText(QString& text) {
    CTime seconds = 0;
    const bool synchronised = GetTime(seconds);
    text = FormatTime(QString::fromLatin1(kLocalDateTimeFormat), seconds);
    return synchronised;
}

void CExactlyTime::SetTime(CTime seconds) {
    if (seconds <= 0)
        return;
    CCritSecLock guard(m_lock);
    m_baseTime = seconds;
    m_baseTick = m_sources.TickCount();
    m_synchronised = true;
}

bool CExactlyTime::Sync() {
    CCritSecLock guard(m_lock);
    return SyncLocked();
}

bool CExactlyTime::SyncLocked() {
    IDataServiceHooks* webKiss = GetDataServiceHooks();
    if (!webKiss)
        return false;  // no data service yet: go on from the current base

    QString serverTime, code, message;
    try {
        webKiss->GetServerTime(serverTime, code, message);
        if (!webKiss->IsSuccessCode(code))
            return false;
    } catch (...) {
        return false;
    }

    // A time text that cannot be read would put the clock at the reader's 1980 fall-back, and every
    // reader would then take 1980 for the server's time; such an answer is treated as no answer.
    CTime parsed = 0;
    if (!TryParseDateTime(serverTime, parsed))
        return false;

    m_baseTime = parsed;
    m_baseTick = m_sources.TickCount();
    m_synchronised = true;
    return true;
}
