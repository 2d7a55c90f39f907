#pragma once
// Local time as text, for the program's own fixed time formats (log entries, log file names).

#include <QString>

#include <ctime>

// The program's local date-time format.
inline constexpr char kLocalDateTimeFormat[] = "%Y-%m-%d %H:%M:%S";

// `when` in local time, formatted with strftime. Only for the program's own constant formats: a format
// that comes from a settings file or a catalogue must not be passed here. Empty when the time cannot be
// converted.
QString LocalTimeText(const char* format, std::time_t when);

// The current local time, formatted as above.
QString LocalTimeText(const char* format);
