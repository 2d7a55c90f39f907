/*
 * Checks how a batch release choice becomes a status and a start time on each goods. A
 * CReleaseSchedule holds the base time, the text format and a counter for staggering; ApplyRelease
 * reads the choice from SReleaseInput, goes through the goods in order and returns a refusal or
 * None. Timed releases either take a new date or move the goods' own start by days, while the
 * other modes reset the start.
 */
#include "batchedit/ReleaseTime.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

using batchedit::EReleaseMode;
using batchedit::EReleaseRefusal;
using batchedit::SReleaseInput;

const QString kReleaseFormat = QStringLiteral("%Y-%m-%d %H:%M:%S");

// Reads the text as local time, so the base time and the expected texts are wall clock times of
// the same zone.
CTime LocalTime(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")).toSecsSinceEpoch();
}

// Makes one record for each pair of status and start text, in the given order, which the
// staggering depends on.
std::vector<SGoodsRecord> ReleaseGoods(std::initializer_list<std::pair<int32_t, const char*>> states) {
    std::vector<SGoodsRecord> goods;
    for (const auto& [status, start] : states) {
        SGoodsRecord record;
        record.ApproveStatus = status;
        record.StartDate = QString::fromLatin1(start);
        goods.push_back(record);
    }
    return goods;
}

TEST(ReleaseTime, ANewDateEveryTwoHoursStaggersTheGoodsFromTheChosenTime) {
    batchedit::CReleaseSchedule schedule(LocalTime("2024-04-20 09:30:15"), kReleaseFormat);
    SReleaseInput input;
    input.Mode = EReleaseMode::Timed;
    input.Date = QDate(2024, 5, 1);
    input.WithTime = true;
    input.Time = QTime(10, 0, 0);
    input.Stagger = true;
    input.IntervalCount = 2;
    // The step is count times unit, 2 × 3600 seconds, or two hours. Each goods gets the chosen
    // time plus its place times the step: 10:00, 12:00, 14:00.
    input.UnitSeconds = 3600;
    // The goods have different states and starts, one of them empty, to show that a new date with
    // a time ignores them all.
    auto goods = ReleaseGoods({{0, "1980-01-01 00:00:00"}, {-1010, "2024-06-01 08:00:00"}, {-2, ""}});
    ASSERT_EQ(batchedit::ApplyRelease(input, schedule, goods), EReleaseRefusal::None);
    EXPECT_EQ(goods[0].StartDate, QStringLiteral("2024-05-01 10:00:00"));
    EXPECT_EQ(goods[1].StartDate, QStringLiteral("2024-05-01 12:00:00"));
    EXPECT_EQ(goods[2].StartDate, QStringLiteral("2024-05-01 14:00:00"));
    for (const SGoodsRecord& record : goods)
        EXPECT_EQ(record.ApproveStatus, batchedit::kTimedRelease);
    // The counter has moved once for each goods. The next call must begin at 0 again, or its first
    // goods would get 16:00.
    EXPECT_EQ(schedule.Counter(), 3);

    // A second pass (Preview, then Save) starts the staggering again.
    ASSERT_EQ(batchedit::ApplyRelease(input, schedule, goods), EReleaseRefusal::None);
    EXPECT_EQ(goods[0].StartDate, QStringLiteral("2024-05-01 10:00:00"));
}

TEST(ReleaseTime, WithoutTheTimeTheTimeOfDayComesFromTheBaseOrTheGoodsOwnStart) {
    batchedit::CReleaseSchedule schedule(LocalTime("2024-04-20 09:30:15"), kReleaseFormat);
    SReleaseInput input;
    input.Mode = EReleaseMode::Timed;
    input.Date = QDate(2024, 5, 1);
    // Only the date is chosen here. A goods with status 0 and no start takes its time of day from
    // the base, 09:30:15, while one already on timed release keeps its own, 08:05:00.
    EXPECT_EQ(schedule.ComputeStartTime(input, QString(), 0).value_or(QString()),
              QStringLiteral("2024-05-01 09:30:15"));
    EXPECT_EQ(schedule.ComputeStartTime(input, QStringLiteral("2024-06-01 08:05:00"), batchedit::kTimedRelease)
                  .value_or(QString()),
              QStringLiteral("2024-05-01 08:05:00"));
}

TEST(ReleaseTime, TheFormulaMovesAGoodsStartByDaysWithoutMovingTheCounter) {
    struct SCase {
        int sign;
        int days;
        int32_t status;
        const char* start;
        const char* expected;
    };
    // The goods' own start counts only when its status is timed release. In the third case the
    // status is 0, so the 1980 start is passed over and one day is added to the base, giving 21
    // April 09:30:15. Zero days is allowed and leaves the start as it is.
    const std::vector<SCase> cases{
        {batchedit::kSignLater, 3, batchedit::kTimedRelease, "2024-05-01 08:00:00", "2024-05-04 08:00:00"},
        {batchedit::kSignEarlier, 3, batchedit::kTimedRelease, "2024-05-01 08:00:00", "2024-04-28 08:00:00"},
        {batchedit::kSignLater, 1, 0, "1980-01-01 00:00:00", "2024-04-21 09:30:15"},  // from the base time
        {batchedit::kSignLater, 0, batchedit::kTimedRelease, "2024-05-01 08:00:00", "2024-05-01 08:00:00"},
    };
    for (const SCase& c : cases) {
        // A fresh schedule for each case, so the counter check at the end speaks for that case
        // alone.
        batchedit::CReleaseSchedule schedule(LocalTime("2024-04-20 09:30:15"), kReleaseFormat);
        SReleaseInput input;
        input.Mode = EReleaseMode::Timed;
        input.NewDate = false;
        input.Sign = c.sign;
        input.Days = c.days;
        auto goods = ReleaseGoods({{c.status, c.start}});
        ASSERT_EQ(batchedit::ApplyRelease(input, schedule, goods), EReleaseRefusal::None) << c.expected;
        EXPECT_EQ(goods[0].StartDate, QString::fromLatin1(c.expected));
        EXPECT_EQ(goods[0].ApproveStatus, batchedit::kTimedRelease);
        EXPECT_EQ(schedule.Counter(), 0);
    }
}

TEST(ReleaseTime, RefusalsChangeNoGoods) {
    struct SCase {
        const char* name;
        EReleaseMode mode;
        bool newDate;
        int sign;
        int days;
        EReleaseRefusal refusal;
    };
    // Each row breaks one rule: three days without a sign, a day count above or below the range,
    // and no mode at all. The negative count shows that going back takes the sign, not a number
    // below zero.
    const std::vector<SCase> cases{
        {"formula without a sign", EReleaseMode::Timed, false, 0, 3, EReleaseRefusal::NoSign},
        {"366 days", EReleaseMode::Timed, false, batchedit::kSignLater, 366, EReleaseRefusal::DayRange},
        {"negative days", EReleaseMode::Timed, false, batchedit::kSignLater, -1, EReleaseRefusal::DayRange},
        {"no mode", EReleaseMode::None, true, 0, 0, EReleaseRefusal::NoMode},
    };
    for (const SCase& c : cases) {
        batchedit::CReleaseSchedule schedule(LocalTime("2024-04-20 09:30:15"), kReleaseFormat);
        SReleaseInput input;
        input.Mode = c.mode;
        input.NewDate = c.newDate;
        input.Sign = c.sign;
        input.Days = c.days;
        auto goods = ReleaseGoods({{0, "1980-01-01 00:00:00"}});
        EXPECT_EQ(batchedit::ApplyRelease(input, schedule, goods), c.refusal) << c.name;
        // Status and start are both checked, since a refusal must come before either is written.
        EXPECT_EQ(goods[0].ApproveStatus, 0) << c.name;
        EXPECT_EQ(goods[0].StartDate, QStringLiteral("1980-01-01 00:00:00")) << c.name;
    }
}

TEST(ReleaseTime, NowAndWarehouseClearTheStart) {
    for (auto [mode, status] : {std::pair{EReleaseMode::Now, 0}, std::pair{EReleaseMode::Warehouse, -2}}) {
        // The base time can be 0 because neither mode computes a start from it.
        batchedit::CReleaseSchedule schedule(0, kReleaseFormat);
        SReleaseInput input;
        input.Mode = mode;
        // The goods begins with another status and a real start, so both fields have to be
        // rewritten. A cleared start is the fixed 1980 text, not an empty one.
        auto goods = ReleaseGoods({{-1010, "2024-05-01 08:00:00"}});
        ASSERT_EQ(batchedit::ApplyRelease(input, schedule, goods), EReleaseRefusal::None);
        EXPECT_EQ(goods[0].StartDate, QStringLiteral("1980-01-01 00:00:00"));
        EXPECT_EQ(goods[0].ApproveStatus, status);
    }
}

}  // namespace
