/*
 * Collects the text before each separator found, then whatever remains after the last one.
 */
#include "common/SplitString.h"

QStringList SplitString(const QString& text, const QString& separator) {
    if (separator.isEmpty())
        return {text};
    QStringList pieces;
    qsizetype start = 0;
    for (;;) {
        const qsizetype found = text.indexOf(separator, start);
        if (found < 0)
            break;
        pieces << text.mid(start, found - start);
        // Splitting "a::b" at "::" gives "a" and ":b".
        start = found + 1;
    }
    pieces << text.mid(start);
    return pieces;
}
