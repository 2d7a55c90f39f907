/*
 * Checks reading a date from loose text and writing one through a format with a small set of
 * fields. Parsing takes runs of digits as year, month, day, hour, minute and second in local time,
 * and falls back to the start of 1980 when they make no usable date. The time zone is shared by
 * the whole process, so tests that depend on it set it first. Expected values come from Utc, which
 * does not depend on it.
 */
#include "common/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

// Changing TZ alone is not enough for functions that do not reread it; tzset makes the new zone
// take effect.
void UseTimeZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

// Fills the fields as std::tm counts them, years from 1900 and months from 0, so May 2010 is 110
// and 4. timegm reads them as UTC whatever zone is set.
CTime Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<CTime>(timegm(&fields));
}

const CTime kFallback = Utc(1980, 1, 1);  // in a zone at UTC

struct DateParseCase {
    const char* name;
    const char* text;  // UTF-8
    CTime expected;
    bool usable;
};

class ParseDateTimeInUtc : public testing::TestWithParam<DateParseCase> {
protected:
    void SetUp() override { UseTimeZone("UTC0"); }
};

TEST_P(ParseDateTimeInUtc, ReadsTheFirstSixDigitRuns) {
    const DateParseCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    // A value neither outcome gives, so the check below shows that the fallback is stored even
    // when the call returns false.
    CTime time = -1;
    EXPECT_EQ(TryParseDateTime(text, time), c.usable);
    EXPECT_EQ(time, c.expected);
    EXPECT_EQ(ParseDateTime(text), c.expected);
}

// A day up to 31 is accepted in any month and rolls over: 31 February 2010 becomes 3 March, as
// February has 28 days. A missing month or day counts as 1, a missing time as 0. Fourteen digits
// in a row are one run and so one impossible year. The fallback date written out in full is
// usable, so only the return value tells it from a failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDateTimeInUtc,
    testing::Values(DateParseCase{"full", "2010-05-06 12:34:56", Utc(2010, 5, 6, 12, 34, 56), true},
                    DateParseCase{"isoWithLetters", "2010-05-06T12:34:56Z", Utc(2010, 5, 6, 12, 34, 56), true},
                    DateParseCase{"slashesFewerRuns", "2010/5/6", Utc(2010, 5, 6), true},
                    DateParseCase{"yearOnly", "2010", Utc(2010, 1, 1), true},
                    DateParseCase{"yearAndMonth", "2010-5", Utc(2010, 5, 1), true},
                    DateParseCase{"leadingZeros", "0002010-005-06 08:09:07", Utc(2010, 5, 6, 8, 9, 7), true},
                    DateParseCase{"anySeparator", "2010年5月6日 8时9分7秒", Utc(2010, 5, 6, 8, 9, 7), true},
                    DateParseCase{"minusIsASeparator", "-2010-05-06", Utc(2010, 5, 6), true},
                    DateParseCase{"runsAfterTheSixthIgnored", "2010-05-06 12:34:56 789 1", Utc(2010, 5, 6, 12, 34, 56),
                                  true},
                    DateParseCase{"dayRollsIntoNextMonth", "2010-04-31", Utc(2010, 5, 1), true},
                    DateParseCase{"dayRollsPastFebruary", "2010-02-31", Utc(2010, 3, 3), true},
                    DateParseCase{"earliestTime", "1970-01-01 00:00:00", 0, true},
                    DateParseCase{"latestTime", "3000-12-31 23:59:59", Utc(3000, 12, 31, 23, 59, 59), true},
                    DateParseCase{"fallbackDateItself", "1980-01-01 00:00:00", kFallback, true},
                    DateParseCase{"empty", "", kFallback, false},
                    DateParseCase{"noDigits", "yesterday noon", kFallback, false},
                    DateParseCase{"fullWidthDigitsOnlySeparate", "２０１０-05-06", kFallback, false},
                    DateParseCase{"timeOnlyIsYear12", "12:34", kFallback, false},
                    DateParseCase{"fourteenDigitsOneRun", "20100506123456", kFallback, false},
                    DateParseCase{"hugeRun", "99999999999999999999999-01-01", kFallback, false},
                    DateParseCase{"yearBelow1900", "1899-12-31", kFallback, false},
                    DateParseCase{"before1970", "1969-12-31", kFallback, false},
                    DateParseCase{"after3000", "3001-01-01 00:00:00", kFallback, false},
                    DateParseCase{"monthZero", "2010-00-10", kFallback, false},
                    DateParseCase{"month13", "2010-13-01", kFallback, false},
                    DateParseCase{"dayZero", "2010-05-00", kFallback, false},
                    DateParseCase{"day32", "2010-05-32", kFallback, false},
                    DateParseCase{"hour24", "2010-05-06 24:00:00", kFallback, false},
                    DateParseCase{"minute60", "2010-05-06 23:60:00", kFallback, false},
                    DateParseCase{"second60", "2010-05-06 23:59:60", kFallback, false}),
    [](const testing::TestParamInfo<DateParseCase>& info) { return info.param.name; });

TEST(ParseDateTime, ReadsLocalTime) {
    // In TZ the sign is reversed: CST-8 lies eight hours ahead of UTC, so 12:34:56 here is
    // 04:34:56 UTC.
    UseTimeZone("CST-8");
    EXPECT_EQ(ParseDateTime(QStringLiteral("2010-05-06 12:34:56")), Utc(2010, 5, 6, 4, 34, 56));
    // The fallback is local as well: midnight on 1 January 1980 here is 16:00 UTC the day before.
    EXPECT_EQ(ParseDateTime(QString()), Utc(1979, 12, 31, 16));
    // The range is in UTC: the local start of 1970 lies before it here.
    CTime time = -1;
    // Eight hours earlier in UTC this is one second before 0, and the next second is exactly 0.
    EXPECT_FALSE(TryParseDateTime(QStringLiteral("1970-01-01 07:59:59"), time));
    EXPECT_TRUE(TryParseDateTime(QStringLiteral("1970-01-01 08:00:00"), time));
    EXPECT_EQ(time, 0);
    // ...and the local start of 3001 still within it.
    EXPECT_TRUE(TryParseDateTime(QStringLiteral("3001-01-01 07:59:59"), time));
    EXPECT_EQ(time, Utc(3000, 12, 31, 23, 59, 59));
}

TEST(ParseDateTime, LetsTheSystemDecideOnDaylightSaving) {
    UseTimeZone("EST5EDT,M3.2.0,M11.1.0");
    // Summer time runs from the second Sunday in March to the first in November. Noon in July is
    // therefore four hours behind UTC, 16:00, and noon in January five, 17:00.
    EXPECT_EQ(ParseDateTime(QStringLiteral("2010-07-01 12:00:00")), Utc(2010, 7, 1, 16));
    EXPECT_EQ(ParseDateTime(QStringLiteral("2010-01-01 12:00:00")), Utc(2010, 1, 1, 17));
}

struct TimeFormatCase {
    const char* name;
    const char* format;  // UTF-8
    const char* expected;
};

class FormatTimeInUtc : public testing::TestWithParam<TimeFormatCase> {
protected:
    void SetUp() override { UseTimeZone("UTC0"); }
};

TEST_P(FormatTimeInUtc, ReplacesOnlyItsFields) {
    const TimeFormatCase& c = GetParam();
    // Month, day, hour, minute and second are all below 10, so lost zero padding would show.
    EXPECT_EQ(FormatTime(QString::fromUtf8(c.format), Utc(2010, 5, 6, 8, 9, 7)), QString::fromUtf8(c.expected));
}

// Only %Y, %y, %m, %d, %H, %M, %S and %% are replaced; other text after a percent sign stays.
// Pairs are taken from the left, so %%%Y gives a percent sign and then 2010. The last case puts a
// percent sign before a character that takes two UTF-16 units, which must not be split. Its
// expected text is in two literals because the hex escape would otherwise swallow the digits of
// 2010.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTimeInUtc,
    testing::Values(TimeFormatCase{"programFormat", kLocalDateTimeFormat, "2010-05-06 08:09:07"},
                    TimeFormatCase{"compact", "%y%m%d%H%M%S", "100506080907"},
                    TimeFormatCase{"withComma", "%y-%m-%d, %H:%M:%S", "10-05-06, 08:09:07"},
                    TimeFormatCase{"dateOnly", "%Y-%m-%d", "2010-05-06"}, TimeFormatCase{"empty", "", ""},
                    TimeFormatCase{"percentPercent", "100%%", "100%"},
                    TimeFormatCase{"escapedFieldStaysText", "%%Y", "%Y"},
                    TimeFormatCase{"escapeThenField", "%%%Y", "%2010"},
                    TimeFormatCase{"trailingPercent", "100%", "100%"}, TimeFormatCase{"lonePercent", "%", "%"},
                    TimeFormatCase{"printfConversionsAreText", "%s %n %x %d%p %*d %1$s", "%s %n %x 06%p %*d %1$s"},
                    TimeFormatCase{"otherStrftimeFieldsAreText", "%A %B %c %e %j %z %Z", "%A %B %c %e %j %z %Z"},
                    TimeFormatCase{"percentBeforeAField", "%%m%", "%m%"},
                    TimeFormatCase{"wideText", "%Y年%m月%d日", "2010年05月06日"},
                    TimeFormatCase{"percentBeforeAPair", "%\xF0\x9F\x98\x80%Y",
                                   "%\xF0\x9F\x98\x80"
                                   "2010"}),
    [](const testing::TestParamInfo<TimeFormatCase>& info) { return info.param.name; });

TEST(FormatTime, UsesLocalTime) {
    UseTimeZone("CST-8");
    EXPECT_EQ(FormatTime(QString::fromLatin1(kLocalDateTimeFormat), 0), QStringLiteral("1970-01-01 08:00:00"));
}

TEST(FormatUtcTime, IgnoresTheTimeZone) {
    UseTimeZone("CST-8");
    EXPECT_EQ(FormatUtcTime(QString::fromLatin1(kLocalDateTimeFormat), Utc(2011, 3, 1, 8, 30, 5)),
              QStringLiteral("2011-03-01 08:30:05"));
    // Read from the left: %y gives 11, %% a percent sign, %H gives 23, and %s is no field and
    // stays.
    EXPECT_EQ(FormatUtcTime(QStringLiteral("%y%%%H %s"), Utc(2011, 3, 1, 23)), QStringLiteral("11%23 %s"));
}

TEST(FormatTime, PadsYearsAndWrapsTheShortYear) {
    UseTimeZone("UTC0");
    // %y is the year's last two digits, so 3000 gives 00, while %Y fills up to four digits, so 999
    // gives 0999.
    EXPECT_EQ(FormatTime(QStringLiteral("%Y|%y"), Utc(3000, 1, 1)), QStringLiteral("3000|00"));
    EXPECT_EQ(FormatTime(QStringLiteral("%Y|%y"), Utc(999, 1, 1)), QStringLiteral("0999|99"));
}

TEST(FormatTime, IsEmptyForATimeOutsideTheCalendar) {
    UseTimeZone("UTC0");
    // The year of so large a time does not fit the calendar fields, and the result is an empty
    // string, not partly replaced text.
    EXPECT_EQ(FormatTime(QStringLiteral("%Y"), std::numeric_limits<CTime>::max()), QString());
}

TEST(FormatTime, HandlesLongFormats) {
    UseTimeZone("UTC0");
    // 20000 characters of format grow to 40000 of result, which a buffer of modest fixed size
    // would cut short.
    const QString format = QStringLiteral("%Y").repeated(10000);
    EXPECT_EQ(FormatTime(format, Utc(2010, 5, 6)), QStringLiteral("2010").repeated(10000));
}

}  // namespace
