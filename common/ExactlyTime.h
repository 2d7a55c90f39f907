#pragma once
// The process-wide clock of the marketplace's time. It takes the server's time from the data service,
// keeps it running with the millisecond tick count and asks again when the base is more than three
// hours old. The product-server client also sets it whenever a keep-alive answer brings the server time.

#include "common/CritSec.h"
#include "common/DateTime.h"
#include "common/XPtr.h"

#include <QString>

#include <cstdint>
#include <functional>

// Where the clock reads the machine's time and tick count; tests give their own to move time.
struct SClockSources {
    std::function<uint32_t()> TickCount;   // milliseconds, wrapping at 2^32
    std::function<int64_t()> MachineTime;  // seconds since 1970-01-01 00:00:00 UTC
};

class CExactlyTime {
public:
    // The process-wide clock, made on first use. The handle is counted: the clock lives while any
    // thread holds one, even after ReleaseExactlyTime.
    static ref_ptr<CExactlyTime> instance();

    // The sources for clocks made from now on; empty members keep the machine's own.
    static void SetClockSources(SClockSources sources);

    explicit CExactlyTime(SClockSources sources);
    CExactlyTime(const CExactlyTime&) = delete;
    CExactlyTime& operator=(const CExactlyTime&) = delete;
    virtual ~CExactlyTime();

    // The current time in seconds, asking the server first when the clock is unsynchronised or its base
    // is more than 10800 seconds old. Returns whether the time is the server's.
    bool GetTime(CTime& seconds);
    // The current time as local "%Y-%m-%d %H:%M:%S" text (empty when it cannot be formatted).
    bool GetTimeText(QString& text);
    // A server time given from outside, such as a keep-alive answer's. Values of 0 or less are ignored.
    // Keep-alive times arrive as unsigned 32-bit seconds and are widened without sign, so times after
    // 2038 still count.
    void SetTime(CTime seconds);
    // Asks the data service for the server time; true when the clock took it.
    bool Sync();

private:
    bool SyncLocked();

    CCritSec m_lock;
    SClockSources m_sources;
    CTime m_baseTime = 0;
    uint32_t m_baseTick = 0;
    bool m_synchronised = false;
};

// Drops the process's own handle of the clock; a later CExactlyTime::instance makes a new,
// unsynchronised clock. Threads still holding a handle keep using the old one until they let go.
void ReleaseExactlyTime();
