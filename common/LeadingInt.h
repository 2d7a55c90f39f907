#pragma once
// Integer texts read the way the runtime's string-to-integer conversion reads them: leading white
// space skipped, an optional sign, then decimal digits up to the first other character; no digit gives
// 0, and a value beyond 32 bits is held at the nearest limit. Property ids, value ids and category
// feature values are read this way, so blanks and trailing characters are tolerated.

#include <QStringView>

#include <cstdint>

inline int32_t LeadingInt32(QStringView text) {
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < size && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    int64_t value = 0;
    for (; at < size && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = value * 10 + (text[at].unicode() - u'0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;  // held here: enough to tell either limit
    }
    if (negative)
        return int32_t(-value);
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}
