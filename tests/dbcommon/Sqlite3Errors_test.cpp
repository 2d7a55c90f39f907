// Masking a bound value in a failure text: its conversion becomes "%s", whatever its type was.

#include "dbcommon/Sqlite3Errors.h"

#include <gtest/gtest.h>

using sqlite3xx::detail::ReplaceConversion;

namespace {

TEST(Sqlite3ErrorsTest, TheNthConversionIsReplaced) {
    const QString s = QStringLiteral("%s");
    struct {
        QString format;
        int ordinal;
        QString expected;
    } const cases[] = {
        {QStringLiteral("index: %d, name: '%s', value: %I32d, code: %d."), 2,
         QStringLiteral("index: %d, name: '%s', value: %s, code: %d.")},
        {QStringLiteral("value: %I64d"), 0, QStringLiteral("value: %s")},
        {QStringLiteral("100%% %d %-8.3f %lld"), 1, QStringLiteral("100%% %d %s %lld")},
        // A blank is a flag, as printf reads it: "% x" and "% o" are conversions.
        {QStringLiteral("%d % x %ls"), 1, QStringLiteral("%d %s %ls")},
        {QStringLiteral("50% off %d"), 0, QStringLiteral("50%sff %d")},
        {QStringLiteral("only %d"), 2, QStringLiteral("only %d")},
        {QStringLiteral("100% %d"), 0, QStringLiteral("100% %s")},
        {QStringLiteral("trailing %"), 0, QStringLiteral("trailing %")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceConversion(c.format, c.ordinal, s), c.expected) << c.format.toStdString();
}

}  // namespace
