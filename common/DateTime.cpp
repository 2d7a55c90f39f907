/*
 * Turns date-time texts into seconds since 1970 and back. Reading collects up to six digit runs,
 * checks them as calendar fields and lets mktime apply the local time zone; whatever fails a check
 * becomes 1980-01-01 local time. Formatting first breaks the seconds down, as local time or as
 * UTC, and then both ways share one routine that replaces the fields in the format. No state is
 * kept between calls.
 */
#include "common/DateTime.h"

#include <ctime>

namespace {

// Digit runs longer than this are impossible values anyway; capping keeps the arithmetic in range.
constexpr int32_t kRunValueCap = 1'000'000'000;

// The range of the time type: 1970-01-01 00:00:00 to 3000-12-31 23:59:59 UTC.
constexpr CTime kLatestTime = 32'535'215'999;
// No local year beyond this can fall inside that range, whatever the zone.
constexpr int32_t kLatestLocalYear = 3001;

CTime LocalTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    // The tm structure counts years from 1900 and months from 0. mktime also normalises the day,
    // so 2024-02-31 becomes 2024-03-02.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;  // the system decides on daylight-saving time for that date
    return static_cast<CTime>(std::mktime(&fields));
}

CTime FallbackTime() { return LocalTime(1980, 1, 1, 0, 0, 0); }

void AppendNumber(QString& out, int64_t value, int width) {
    // The sign goes before the padding: -5 at width 4 gives -0005.
    if (value < 0) {
        out += u'-';
        value = -value;
    }
    out += QString::number(value).rightJustified(width, u'0');
}

}  // namespace

bool TryParseDateTime(const QString& text, CTime& time) {
    // Fields the text does not reach keep these values, so "2024-5" reads as 2024-05-01 00:00:00.
    int32_t values[6] = {1980, 1, 1, 0, 0, 0};
    int runs = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length && runs < 6;) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            ++i;
            continue;
        }
        int32_t value = 0;
        for (; i < length && text[i].unicode() >= u'0' && text[i].unicode() <= u'9'; ++i) {
            const int32_t digit = text[i].unicode() - u'0';
            // From 100,000,000 on, a further digit gives the cap, since multiplying by ten again
            // could leave the range of int32_t. A capped value stays capped.
            value = value >= kRunValueCap / 10 ? kRunValueCap : value * 10 + digit;
        }
        // Digits without separators are one run: "20240501" becomes the year 20240501, which the
        // range check refuses.
        values[runs++] = value;
    }

    const auto [year, month, day, hour, minute, second] = values;
    // A text without any digit run holds no date, although the starting values themselves are valid.
    const bool fieldsInRange = runs > 0 && year >= 1900 && year <= kLatestLocalYear && month >= 1 && month <= 12 &&
                               day >= 1 && day <= 31 && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
                               second >= 0 && second <= 59;
    if (fieldsInRange) {
        const CTime parsed = LocalTime(year, month, day, hour, minute, second);
        // mktime reports failure as -1, so the lower bound refuses that along with times before
        // 1970.
        if (parsed >= 0 && parsed <= kLatestTime) {
            time = parsed;
            return true;
        }
    }
    // The time is set on failure too, which lets ParseDateTime ignore the result.
    time = FallbackTime();
    return false;
}

CTime ParseDateTime(const QString& text) {
    CTime time = 0;
    TryParseDateTime(text, time);
    return time;
}

namespace {

QString FormatBrokenDownTime(const QString& format, const std::tm& local) {
    const int64_t year = int64_t(local.tm_year) + 1900;
    QString out;
    out.reserve(format.size() + 16);
    const qsizetype length = format.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = format[i];
        if (c != u'%' || i + 1 == length) {
            out += c;
            continue;
        }
        switch (format[i + 1].unicode()) {
        case u'Y':
            AppendNumber(out, year, 4);
            break;
        case u'y':
            // In C++ -1 % 100 is -1; adding 100 and taking the remainder again gives 99, so the
            // result stays within 0 to 99.
            AppendNumber(out, ((year % 100) + 100) % 100, 2);
            break;
        case u'm':
            AppendNumber(out, local.tm_mon + 1, 2);
            break;
        case u'd':
            AppendNumber(out, local.tm_mday, 2);
            break;
        case u'H':
            AppendNumber(out, local.tm_hour, 2);
            break;
        case u'M':
            AppendNumber(out, local.tm_min, 2);
            break;
        case u'S':
            AppendNumber(out, local.tm_sec, 2);
            break;
        case u'%':
            out += u'%';
            break;
        default:
            // Not a field: the '%' stays, and the next character is read as usual (it may start a field).
            out += c;
            continue;
        }
        // Steps over the field letter, so "%%Y" gives "%Y" and not a percent sign with a year. The
        // default case skips this step.
        ++i;
    }
    return out;
}

}  // namespace

QString FormatTime(const QString& format, CTime time) {
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    // The call fills the caller's own structure, so threads that format at the same time share no
    // result buffer. It gives null when the year does not fit the structure.
    if (!localtime_r(&seconds, &local))
        return QString();
    return FormatBrokenDownTime(format, local);
}

QString FormatUtcTime(const QString& format, CTime time) {
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc))
        return QString();
    return FormatBrokenDownTime(format, utc);
}

QString FormatNow(const char* format) { return FormatTime(QString::fromLatin1(format), CTime(std::time(nullptr))); }
