#pragma once
// Points in time and their texts: the one tolerant reader of date-time texts and the one formatter of
// the program's strftime-style date-time formats.

#include <QString>

#include <cstdint>

// A point in time: seconds since 1970-01-01 00:00:00 UTC.
using CTime = int64_t;

// The program's local date-time format.
inline constexpr char kLocalDateTimeFormat[] = "%Y-%m-%d %H:%M:%S";

// Reads a date-time text as local time. The first six runs of the digits 0-9 give year, month, day,
// hour, minute and second in this order (later runs are ignored, any other character only separates
// runs; missing values stay at 1980-01-01 00:00:00). A day beyond its month rolls over into the next
// month. Never fails: a year below 1900, a field out of range, or a time before 1970-01-01 00:00:00 UTC
// or after 3000-12-31 23:59:59 UTC gives 1980-01-01 00:00:00 local time.
CTime ParseDateTime(const QString& text);

// The same reading, telling whether the text held a usable date: false when the 1980 fall-back was
// taken or the text holds no digits at all, so that a caller can refuse a time it could not read.
bool TryParseDateTime(const QString& text, CTime& time);

// Formats the point in time as local time. %Y (year, at least four digits), %m, %d, %H, %M, %S (two
// digits each), %y (year within the century, two digits) and %% ("%") are replaced; every other
// character, a '%' before anything else and a '%' at the end included, comes out as it stands, so any
// format text read from a file is safe here. Empty when the time cannot be turned into local time.
QString FormatTime(const QString& format, CTime time);

// The same fields for the time in UTC, whatever the machine's time zone (the marketplace's request
// timestamps).
QString FormatUtcTime(const QString& format, CTime time);

// The current local time formatted as above.
QString FormatNow(const char* format);
