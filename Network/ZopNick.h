#pragma once
// The form in which a member name goes into a ZOP request: the ASCII letters A to Z in lower case,
// every other character (blanks, digits, Chinese) kept as it is.

#include <QString>

inline QString ZopNickForRequest(const QString& nick) {
    QString lowered = nick;
    for (QChar& c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered;
}
