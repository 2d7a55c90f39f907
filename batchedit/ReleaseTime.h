#pragma once
// The release of goods in a batch: at once, into the warehouse, or timed. A timed release either moves
// each goods' start by a number of days (a goods already timed from its own start, others from the time
// the page opened) or gives a new date, with the time of day chosen or kept, goods after goods an
// interval apart. Plain values; any thread.

#include "common/DateTime.h"
#include "database/GoodsRecords.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>
#include <vector>

namespace batchedit {

// ApproveStatus of a goods put on sale at its StartDate, and the StartDate that stands for none.
inline constexpr int32_t kTimedRelease = -1010;
inline constexpr int32_t kWarehouseRelease = -2;
inline constexpr char16_t kNoStartDate[] = u"1980-01-01 00:00:00";
// The formula's signs as the page's list carries them.
inline constexpr int kSignLater = 17;
inline constexpr int kSignEarlier = 18;
inline constexpr int kMaxReleaseDays = 365;

enum class EReleaseMode : int { None = -1, Now = 0, Timed = 1, Warehouse = 2 };

// What the release page holds.
struct SReleaseInput {
    EReleaseMode Mode = EReleaseMode::None;
    bool NewDate = true;  // a new date; otherwise the formula of days
    QDate Date;
    bool WithTime = false;  // the time of day is chosen; otherwise each goods keeps its own
    QTime Time;
    bool Stagger = false;  // one interval between consecutive goods
    int IntervalCount = 0;
    int UnitSeconds = 0;  // 86400, 3600 or 60; 0 when no unit is chosen
    int Sign = 0;         // kSignLater, kSignEarlier, 0 none
    int Days = 0;
};

class CReleaseSchedule {
public:
    // `baseTime`: when the page opened (the server's clock); `format`: the date-time format of the texts.
    CReleaseSchedule(CTime baseTime, QString format);

    // Restarts the staggering before the goods are walked.
    void ResetCounter() { m_counter = 0; }
    int Counter() const { return m_counter; }

    // The new start of one timed goods, given its StartDate and ApproveStatus as loaded; none for the
    // formula without a sign. Each goods given a new date moves the staggering on by one.
    std::optional<QString> ComputeStartTime(const SReleaseInput& input, const QString& startDate,
                                            int32_t approveStatus);

private:
    CTime m_baseTime;
    QString m_format;
    int m_counter = 0;
};

enum class EReleaseRefusal { None, DayRange, NoMode, NoSign };

// Writes the release into every goods (each as loaded: its own StartDate and ApproveStatus); refused
// before any goods changes for a day count outside 0..365, no mode, or a timed formula without a sign
// (which would mark goods timed without a date).
EReleaseRefusal ApplyRelease(const SReleaseInput& input, CReleaseSchedule& schedule, std::vector<SGoodsRecord>& goods);

}  // namespace batchedit
