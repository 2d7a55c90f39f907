/*
 * Feeds last-modified texts one by one to a collector and checks the single time it gives back,
 * then checks the ten-minute subtraction on its own. The texts are local wall-clock times, so each
 * test pins TZ through the fixture before it computes anything, and the fixture puts the process's
 * own setting back afterwards.
 */
#include "app/core/dataservice/RefreshTimeBounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// Pins the process's time zone for one test and gives back the one it had.
class RefreshTimeZone : public testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // An unset TZ and an empty one are different settings, so whether it was set is kept apart
        // from its text.
        m_hadZone = zone != nullptr;
        // Copied now, because a later setenv may invalidate the pointer that getenv returned.
        if (zone)
            m_zone = zone;
    }
    void TearDown() override {
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library works from its own parsed copy of the zone; without this call the restored
        // variable might not take effect for later tests.
        tzset();
    }
    static void Use(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_zone;
};

namespace {

// Central Europe with its daylight-saving rule written out, so that no zone database is needed.
constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

struct SBoundsCase {
    const char* name;
    std::vector<const char*> lastModified;  // one per successful category, in order
    // Passed along with every text of the row; it shows in the result where the first text is
    // empty.
    const char* sent;
    std::optional<const char*> stored;
};

}  // namespace

TEST_F(RefreshTimeZone, TheStoredTimeIsTenMinutesBeforeTheLatestButNeverBeforeTheEarliest) {
    Use("UTC0");
    // A stored time is the later of two: the latest text less ten minutes, and the earliest text.
    // With 10:00 and 10:05 the subtraction gives 09:55, so 10:00 stays. With an empty first text
    // the time sent, 08:00, is the earliest, and 09:00 less ten minutes gives 08:50.
    const SBoundsCase cases[] = {
        {"two hours apart",
         {"2010-05-01 10:00:00", "2010-05-01 12:00:00"},
         "1980-01-01 00:00:00",
         "2010-05-01 11:50:00"},
        {"five minutes apart keep the earliest",
         {"2010-05-01 10:00:00", "2010-05-01 10:05:00"},
         "1980-01-01 00:00:00",
         "2010-05-01 10:00:00"},
        {"the latest may come first",
         {"2010-05-01 12:00:00", "2010-05-01 10:00:00"},
         "1980-01-01 00:00:00",
         "2010-05-01 11:50:00"},
        {"one category", {"2011-03-15 09:00:00"}, "1980-01-01 00:00:00", "2011-03-15 09:00:00"},
        {"an empty first text takes the time sent",
         {"", "2011-03-15 09:00:00"},
         "2011-03-15 08:00:00",
         "2011-03-15 08:50:00"},
        {"a later empty text changes nothing",
         {"2011-03-15 09:00:00", ""},
         "1980-01-01 00:00:00",
         "2011-03-15 09:00:00"},
        {"across midnight and the year",
         {"2010-12-31 23:00:00", "2011-01-01 00:05:00"},
         "1980-01-01 00:00:00",
         "2010-12-31 23:55:00"},
        {"no category read", {}, "1980-01-01 00:00:00", std::nullopt},
        {"a latest that is no time", {"2010-05-01 10:00:00", "soon"}, "1980-01-01 00:00:00", std::nullopt},
    };
    for (const SBoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Take gathers state across calls, so each row needs a fresh object.
        CRefreshTimeBounds bounds;
        for (const char* text : c.lastModified)
            bounds.Take(QString::fromLatin1(text), QString::fromLatin1(c.sent));
        const std::optional<QString> stored = bounds.StoredTime();
        // Must be an ASSERT: the comparison below reads c.stored whenever stored has a value.
        ASSERT_EQ(stored.has_value(), c.stored.has_value());
        if (stored) {
            EXPECT_EQ(*stored, QString::fromLatin1(*c.stored));
        }
    }
}

TEST_F(RefreshTimeZone, TenMinutesAreCountedInTheLocalZoneWithItsDaylightSaving) {
    Use(kCentralEurope);
    // 03:05 summer time is 01:05 UTC; ten minutes earlier is 00:55 UTC, 01:55 winter time.
    EXPECT_EQ(TenMinutesBefore(QStringLiteral("2010-03-28 03:05:00")), QStringLiteral("2010-03-28 01:55:00"));
    // Summer time holds at both ends, so this is plain subtraction across midnight and a month's
    // end.
    EXPECT_EQ(TenMinutesBefore(QStringLiteral("2010-07-01 00:05:00")), QStringLiteral("2010-06-30 23:55:00"));

    // The same texts in another zone give the same wall-clock answer where no clock change lies between.
    Use("Asia/Shanghai");
    EXPECT_EQ(TenMinutesBefore(QStringLiteral("2010-03-28 03:05:00")), QStringLiteral("2010-03-28 02:55:00"));
    EXPECT_EQ(TenMinutesBefore(QStringLiteral("no time")), std::nullopt);
}
