#pragma once
// Shared by the answer-converter tests: the answer fixtures of tests/data/zop/<method>/ and the lines of
// the converter's log.

#include "common/AppPathes.h"
#include "support/TestRoot.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace zoptest {

// The fixture as the network controller hands it over: the UTF-8 body turned into UTF-16.
inline QString Answer(const QString& method, const QString& file) {
    const QByteArray bytes = test::ReadBytes(test::DataFile(QStringLiteral("zop/") + method + u'/' + file));
    EXPECT_FALSE(bytes.isEmpty()) << "missing fixture " << method.toStdString() << "/" << file.toStdString();
    return QString::fromUtf8(bytes);
}

// The messages of JSONConverter.log, each without its time stamp and " ->".
inline QStringList LogMessages() {
    const QByteArray bytes = test::ReadBytes(CAppPathes::instance().RootFolder + QStringLiteral("JSONConverter.log"));
    if (bytes.size() <= 2)
        return {};
    const QByteArray body = bytes.mid(2);  // the byte-order mark
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();  // after the last line end
    static const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ->)"));
    QStringList messages;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = stamp.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        messages << line.mid(match.capturedLength());
    }
    return messages;
}

inline const QString kSuccess = QStringLiteral("1000");
inline const QString kSuccessMessage = QStringLiteral("ZOP RET : success!");
inline const QString kUnknown = QStringLiteral("1001");
inline const QString kUnknownMessage = QStringLiteral("ZOP RET : unknown error!");

// A test parameter name from a fixture path: letters and digits only.
inline std::string ParamName(std::string text) {
    for (char& c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return text;
}

}  // namespace zoptest
