/*
 * Tests a clock that takes its time from the data service and carries it forward by a millisecond
 * tick count. The fixture replaces the service, the tick count and the machine time, so no test
 * waits or touches a network. GetTime() answers true once the clock has a server time or a time
 * from SetTime(), and false while it runs on machine time. The cases follow the clock through its
 * first request, the renewal after 10800 seconds, failed requests, tick wrapping and release.
 */
#include "common/ExactlyTime.h"

#include "common/ServiceHooks.h"
#include "common/XException.h"
#include "support/ScopedHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

// Changing TZ is not enough by itself: tzset() makes the C library take up the new zone for local
// time.
void ExactlyTimeUseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

// timegm() reads the fields as UTC whatever zone a test has set. The tm structure counts years
// from 1900 and months from 0, so May 2010 is stored as 110 and 4.
CTime ExactlyTimeUtc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<CTime>(timegm(&fields));
}

// A data service whose server-time answer the test chooses.
class FakeWebKiss : public IDataServiceHooks {
public:
    // The default is a good answer. A test that assigns another function changes what the next
    // request gets, even for a clock that already exists.
    std::function<void(QString&, QString&)> answer = [](QString& time, QString& code) {
        time = QStringLiteral("2010-05-06 12:34:56");
        code = QStringLiteral("1000");
    };
    int serverTimeCalls = 0;

    bool IsSuccessCode(const QString& code) override { return code == QLatin1String("1000"); }
    bool IsSessionErrorCode(const QString&) override { return false; }
    void GetServerTime(QString& serverTime, QString& code, QString& message) override {
        // Counted before the answer runs, so a request that ends in an exception counts too.
        ++serverTimeCalls;
        message.clear();
        answer(serverTime, code);
    }
    int64_t GetRootCategoryId(IGoodsStoreLookups*, int64_t categoryId) override { return categoryId; }
};

void ThrowTransportFailure() {
    CXException(QStringLiteral(__FILE__), __LINE__)
        .Throw(QStringLiteral("HTTPCTLERR_GET_SERVERTIME"), QString(), QStringLiteral("no connection"));
}

constexpr int64_t kMachineTime = 1'600'000'000;
const CTime kServerTime = ExactlyTimeUtc(2010, 5, 6, 12, 34, 56);

class ExactlyTimeTest : public testing::Test {
protected:
    void SetUp() override {
        ExactlyTimeUseZone("UTC0");
        installedService.emplace(&webKiss);
        // The sources read the members at each call, so a test moves time by changing tick or
        // machineTime. They hold a pointer to this fixture and must be replaced before it is
        // destroyed.
        CExactlyTime::SetClockSources({[this] { return tick.load(); }, [this] { return machineTime.load(); }});
    }
    // The shared clock goes first, so that the next test starts with an unsynchronised one; then
    // the sources that point into this fixture are dropped, and the service last.
    void TearDown() override {
        ReleaseExactlyTime();
        CExactlyTime::SetClockSources({});
        installedService.reset();
    }

    void AdvanceMilliseconds(uint32_t milliseconds) { tick += milliseconds; }
    void MakeServerUnreachable() {
        webKiss.answer = [](QString&, QString&) { ThrowTransportFailure(); };
    }

    FakeWebKiss webKiss;
    std::optional<test::ScopedDataServiceHooks> installedService;
    // The count does not start at 0, so a clock that took the tick itself for elapsed time would
    // be 5 seconds off.
    std::atomic<uint32_t> tick{5000};
    std::atomic<int64_t> machineTime{kMachineTime};
};

TEST_F(ExactlyTimeTest, FirstUseAsksTheServerOnceAndKeepsItsTimeRunning) {
    ref_ptr<CExactlyTime> clock = CExactlyTime::instance();
    CTime now = 0;
    EXPECT_TRUE(clock->GetTime(now));
    EXPECT_EQ(now, kServerTime);
    EXPECT_EQ(webKiss.serverTimeCalls, 1);

    // 61999 ms are 61 whole seconds; the rest is dropped, not rounded up.
    AdvanceMilliseconds(61'999);
    EXPECT_TRUE(clock->GetTime(now));
    EXPECT_EQ(now, kServerTime + 61);
    EXPECT_EQ(webKiss.serverTimeCalls, 1);
}

TEST_F(ExactlyTimeTest, AsksAgainOnlyAfterMoreThan10800Seconds) {
    ref_ptr<CExactlyTime> clock = CExactlyTime::instance();
    CTime now = 0;
    ASSERT_TRUE(clock->GetTime(now));

    // Counted from the first answer, 10800999 ms make 10800 seconds, which is not yet more than
    // the limit. One millisecond later it is 10801, and the next call asks again.
    AdvanceMilliseconds(10'800'999);  // 10800 whole seconds
    EXPECT_TRUE(clock->GetTime(now));
    EXPECT_EQ(now, kServerTime + 10800);
    EXPECT_EQ(webKiss.serverTimeCalls, 1);

    AdvanceMilliseconds(1);  // 10801 seconds
    webKiss.answer = [](QString& time, QString& code) {
        // This is the first answer plus 10801 seconds, the same time the old base would give, so
        // the call count is what shows the new request.
        time = QStringLiteral("2010-05-06 15:34:57");
        code = QStringLiteral("1000");
    };
    EXPECT_TRUE(clock->GetTime(now));
    EXPECT_EQ(webKiss.serverTimeCalls, 2);
    EXPECT_EQ(now, ExactlyTimeUtc(2010, 5, 6, 15, 34, 57));
}

struct ServerFailure {
    // Becomes part of the test's name, so it must be unique and made of characters that GoogleTest
    // accepts there.
    const char* name;
    std::function<void(QString&, QString&)> answer;
};

class ExactlyTimeServerFailure : public ExactlyTimeTest, public testing::WithParamInterface<ServerFailure> {};

TEST_P(ExactlyTimeServerFailure, LeavesTheClockOnMachineTimeAndAsksOnEveryCall) {
    webKiss.answer = GetParam().answer;
    ref_ptr<CExactlyTime> clock = CExactlyTime::instance();
    CTime now = 0;
    EXPECT_FALSE(clock->GetTime(now));
    EXPECT_EQ(now, kMachineTime);

    AdvanceMilliseconds(2000);
    EXPECT_FALSE(clock->GetTime(now));
    // machineTime has not moved, so the 2 seconds come from the tick count on top of the machine
    // time taken earlier.
    EXPECT_EQ(now, kMachineTime + 2);
    // Read before Sync(), so that the count covers the two GetTime() calls alone.
    EXPECT_EQ(webKiss.serverTimeCalls, 2);
    EXPECT_FALSE(clock->Sync());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExactlyTimeServerFailure,
    testing::Values(ServerFailure{"transportFailure", [](QString&, QString&) { ThrowTransportFailure(); }},
                    ServerFailure{"otherException", [](QString&, QString&) { throw std::runtime_error("broken"); }},
                    ServerFailure{"errorCode",
                                  [](QString& time, QString& code) {
                                      // The time is readable here, so only the code can make the
                                      // clock refuse the answer.
                                      time = QStringLiteral("2010-05-06 12:34:56");
                                      code = QStringLiteral("code:15,subcode:isv.error");
                                  }},
                    // An answer whose time cannot be read must not move the clock to the reader's 1980 fall-back.
                    ServerFailure{"unreadableTime",
                                  [](QString& time, QString& code) {
                                      time = QStringLiteral("soon");
                                      code = QStringLiteral("1000");
                                  }},
                    ServerFailure{"emptyTime",
                                  [](QString& time, QString& code) {
                                      time.clear();
                                      code = QStringLiteral("1000");
                                  }},
                    ServerFailure{"impossibleTime",
                                  [](QString& time, QString& code) {
                                      time = QStringLiteral("2010-13-45 12:00:00");
                                      code = QStringLiteral("1000");
                                  }}),
    [](const testing::TestParamInfo<ServerFailure>& info) { return info.param.name; });

TEST_F(ExactlyTimeTest, AFailedResyncKeepsTheOldBaseAndRetriesOnEveryCall) {
    ref_ptr<CExactlyTime> clock = CExactlyTime::instance();
    CTime now = 0;
    ASSERT_TRUE(clock->GetTime(now));

    MakeServerUnreachable();
    AdvanceMilliseconds(10'801'000);
    // 10801 seconds are over the limit, so this call asks and fails. The result stays true because
    // the base is still a server time; the next call asks once more.
    EXPECT_TRUE(clock->GetTime(now));  // still the server's time, from the old base
    EXPECT_EQ(now, kServerTime + 10801);
    EXPECT_EQ(webKiss.serverTimeCalls, 2);
    EXPECT_TRUE(clock->GetTime(now));
    EXPECT_EQ(webKiss.serverTimeCalls, 3);
}

TEST_F(ExactlyTimeTest, WithoutADataServiceGoesOnFromMachineTime) {
    // TearDown() resets this again, which does nothing on an empty optional.
    installedService.reset();
    ref_ptr<CExactlyTime> clock = CExactlyTime::instance();
    CTime now = 0;
    EXPECT_FALSE(clock->GetTime(now));
    EXPECT_EQ(now, kMachineTime);
}

TEST_F(ExactlyTimeTest, SetTimeIgnoresZeroAndNegativeValues) {
    // With the server out of reach, a true result or another time could only come from one of the
    // SetTime() calls.
    MakeServerUnreachable();
    ref_ptr<CExactlyTime> clock = CExactlyTime::instance();
    clock->SetTime(0);
    clock->SetTime(-5);
    CTime now = 0;
    EXPECT_FALSE(clock->GetTime(now));
    EXPECT_EQ(now, kMachineTime);
}

TEST_F(ExactlyTimeTest, SetTimeSynchronisesWithoutAskingTheDataService) {
    ref_ptr<CExactlyTime> clock = CExactlyTime::instance();
    clock->SetTime(1'000'000);
    AdvanceMilliseconds(3500);
    CTime now = 0;
    EXPECT_TRUE(clock->GetTime(now));
    EXPECT_EQ(now, 1'000'003);
    EXPECT_EQ(webKiss.serverTimeCalls, 0);
}

TEST_F(ExactlyTimeTest, TakesKeepAliveTimesAsUnsigned) {
    ref_ptr<CExactlyTime> clock = CExactlyTime::instance();
    // As a signed 32-bit number this would be negative and ignored like the -5 above; it has to
    // reach the clock as 2147483648.
    const uint32_t keepAliveTime = 0x80000000u;  // 2038-01-19 03:14:08 UTC
    clock->SetTime(keepAliveTime);
    CTime now = 0;
    EXPECT_TRUE(clock->GetTime(now));
    EXPECT_EQ(now, ExactlyTimeUtc(2038, 1, 19, 3, 14, 8));
}

TEST_F(ExactlyTimeTest, ElapsedTimeSurvivesTheTickCountWrapping) {
    tick = 0xFFFFF000u;
    ref_ptr<CExactlyTime> clock = CExactlyTime::instance();
    clock->SetTime(1'000'000);
    // 0x1000 ms up to the wrap and 0x1000 after it make 0x2000, or 8192 ms, which is 8 whole
    // seconds. Unsigned subtraction gives this without a special case.
    tick = 0x00001000u;  // 8192 ms later
    CTime now = 0;
    EXPECT_TRUE(clock->GetTime(now));
    EXPECT_EQ(now, 1'000'008);
}

TEST_F(ExactlyTimeTest, GetTimeTextIsLocalTimeInTheProgramFormat) {
    // POSIX zone texts count westwards, so "CST-8" lies 8 hours ahead of UTC and 08:09:07 becomes
    // 16:09:07.
    ExactlyTimeUseZone("CST-8");
    ref_ptr<CExactlyTime> clock = CExactlyTime::instance();
    clock->SetTime(ExactlyTimeUtc(2010, 5, 6, 8, 9, 7));
    QString text;
    EXPECT_TRUE(clock->GetTimeText(text));
    EXPECT_EQ(text, QStringLiteral("2010-05-06 16:09:07"));

    MakeServerUnreachable();
    // The old clock is synchronised and would go on from its own base; only a new one falls back
    // to the machine time set next.
    ReleaseExactlyTime();
    machineTime = ExactlyTimeUtc(2020, 1, 2, 3, 4, 5);
    EXPECT_FALSE(CExactlyTime::instance()->GetTimeText(text));
    EXPECT_EQ(text, QStringLiteral("2020-01-02 11:04:05"));
}

TEST_F(ExactlyTimeTest, AHeldClockOutlivesItsRelease) {
    ref_ptr<CExactlyTime> held = CExactlyTime::instance();
    EXPECT_EQ(CExactlyTime::instance().get(), held.get());
    held->SetTime(1'000'000);

    // Release gives up the shared reference only. The clock lives on through the held one, while
    // the next instance() call makes another object.
    ReleaseExactlyTime();
    CTime now = 0;
    EXPECT_TRUE(held->GetTime(now));  // still usable by whoever held it
    EXPECT_EQ(now, 1'000'000);

    MakeServerUnreachable();
    ref_ptr<CExactlyTime> fresh = CExactlyTime::instance();
    EXPECT_NE(fresh.get(), held.get());
    EXPECT_FALSE(fresh->GetTime(now));  // a new clock starts unsynchronised
    EXPECT_EQ(now, kMachineTime);
}

}  // namespace
