/*
 * Works in seconds since the epoch and turns the result into text at the end. For a timed release
 * ApplyRelease asks the schedule for one start per goods, in list order, and writes them when all
 * are there. The schedule's counter carries the staggering from one goods to the next, so it must
 * be reset before each walk.
 */
#include "batchedit/ReleaseTime.h"

#include <QDateTime>

#include <utility>

namespace batchedit {

CReleaseSchedule::CReleaseSchedule(CTime baseTime, QString format)
    : m_baseTime(baseTime), m_format(std::move(format)) {}

std::optional<QString> CReleaseSchedule::ComputeStartTime(const SReleaseInput& input, const QString& startDate,
                                                          int32_t approveStatus) {
    CTime t = approveStatus == kTimedRelease ? ParseDateTime(startDate) : m_baseTime;
    if (!input.NewDate) {
        if (input.Sign != kSignLater && input.Sign != kSignEarlier)
            return std::nullopt;
        // Three days are 3 * 86400 = 259200 seconds, added for later and subtracted for earlier.
        const CTime shift = CTime(input.Days) * 86400;
        t += input.Sign == kSignLater ? shift : -shift;
        return FormatTime(m_format, t);
    }
    if (input.WithTime) {
        t = QDateTime(input.Date, input.Time).toSecsSinceEpoch();
        // The first goods gets the chosen time itself, as the counter is still 0. With 30
        // intervals of 60 seconds the third goods has counter 2 and starts 3600 seconds later.
        if (input.Stagger)
            t += CTime(input.UnitSeconds) * input.IntervalCount * m_counter;
    } else {
        // Replaces the date alone: the time of day comes from the goods' own start or the base
        // time, and no staggering applies.
        t = QDateTime(input.Date, QDateTime::fromSecsSinceEpoch(t).time()).toSecsSinceEpoch();
    }
    ++m_counter;
    return FormatTime(m_format, t);
}

EReleaseRefusal ApplyRelease(const SReleaseInput& input, CReleaseSchedule& schedule, std::vector<SGoodsRecord>& goods) {
    // Compared without sign, so that a negative count is refused too.
    if (static_cast<unsigned>(input.Days) > static_cast<unsigned>(kMaxReleaseDays))
        return EReleaseRefusal::DayRange;
    switch (input.Mode) {
    case EReleaseMode::Now:
    case EReleaseMode::Warehouse:
        for (SGoodsRecord& record : goods) {
            record.StartDate = QString::fromUtf16(kNoStartDate);
            record.ApproveStatus = input.Mode == EReleaseMode::Now ? 0 : kWarehouseRelease;
        }
        return EReleaseRefusal::None;
    case EReleaseMode::Timed:
        break;
    default:
        return EReleaseRefusal::NoMode;
    }
    if (!input.NewDate && input.Sign != kSignLater && input.Sign != kSignEarlier)
        return EReleaseRefusal::NoSign;
    schedule.ResetCounter();
    std::vector<QString> starts;
    starts.reserve(goods.size());
    // Nothing is written in this loop, so a refusal at the last goods leaves the earlier ones
    // untouched.
    for (const SGoodsRecord& record : goods) {
        std::optional<QString> start = schedule.ComputeStartTime(input, record.StartDate, record.ApproveStatus);
        if (!start || start->isEmpty())
            return EReleaseRefusal::NoSign;
        starts.push_back(std::move(*start));
    }
    for (size_t i = 0; i < goods.size(); ++i) {
        goods[i].StartDate = std::move(starts[i]);
        goods[i].ApproveStatus = kTimedRelease;
    }
    return EReleaseRefusal::None;
}

}  // namespace batchedit
