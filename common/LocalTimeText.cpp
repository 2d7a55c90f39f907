/*
 * Formats a time as local text through a fixed stack buffer.
 */
#include "common/LocalTimeText.h"

QString LocalTimeText(const char* format, std::time_t when) {
    std::tm local {};
    if (!localtime_r(&when, &local))
        return QString();
    char buffer[128];
    // strftime returns 0 when the text overflows the buffer, giving an empty result.
    const size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}

QString LocalTimeText(const char* format) { return LocalTimeText(format, std::time(nullptr)); }
