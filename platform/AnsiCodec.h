#pragma once
// The "ANSI code page" of the program is always CP936 (GBK), whatever the locale of the machine:
// files without a byte-order mark, percent-decoded text and byte limits of goods titles and requests
// are all measured in it. Characters it cannot represent become '?', in both directions.

#include <QByteArray>
#include <QString>

namespace platform {

QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);
QString FromAnsi(const char* data, qsizetype size);

// Length of the text in bytes once converted to the ANSI code page.
qsizetype AnsiByteLength(const QString& text);
// The same length as the marketplace measures a limit: a character the code page cannot hold counts
// 2 bytes, as the wide character it stands for, not 1 as its '?'.
qsizetype AnsiMeasuredLength(const QString& text);

}  // namespace platform
