#include "platform/AnsiCodec.h"

#include <gtest/gtest.h>

using platform::AnsiByteLength;
using platform::FromAnsi;
using platform::ToAnsi;

struct AnsiCase {
    const char* name;
    QString text;
    QByteArray bytes;
};

class AnsiRoundTrip : public testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiRoundTrip, EncodesAndDecodesExactly) {
    const AnsiCase& c = GetParam();
    EXPECT_EQ(ToAnsi(c.text), c.bytes);
    EXPECT_EQ(FromAnsi(c.bytes), c.text);
    EXPECT_EQ(AnsiByteLength(c.text), c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Cp936, AnsiRoundTrip,
                         testing::Values(AnsiCase{"empty", QString(), QByteArray()},
                                         AnsiCase{"ascii", QStringLiteral("Abc 123"), QByteArray("Abc 123")},
                                         AnsiCase{"chinese", QString::fromUtf8("中文"), QByteArray("\xD6\xD0\xCE\xC4")},
                                         // Windows' code page 936 puts the euro sign on the single byte 0x80.
                                         AnsiCase{"euro", QString::fromUtf8("€"), QByteArray("\x80")},
                                         AnsiCase{"mixed", QString::fromUtf8("a中b"),
                                                  QByteArray("a\xD6\xD0"
                                                             "b")}),
                         [](const testing::TestParamInfo<AnsiCase>& info) { return info.param.name; });

TEST(AnsiCodec, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // A Thai letter and an emoji (a surrogate pair) have no CP936 form: one '?' each.
    EXPECT_EQ(ToAnsi(QString::fromUtf8("a\u0E01b\U0001F600c")), QByteArray("a?b?c"));
    // A lone surrogate is not a character either.
    EXPECT_EQ(ToAnsi(QString(QChar(0xD800)) + u'x'), QByteArray("?x"));
}

TEST(AnsiCodec, BytesThatAreNotCp936BecomeQuestionMarks) {
    // 0xFF cannot start a character; a lead byte at the very end has no second byte.
    EXPECT_EQ(FromAnsi(QByteArray("a\xFF"
                                  "b")),
              QStringLiteral("a?b"));
    EXPECT_EQ(FromAnsi(QByteArray("ab\xD6")), QStringLiteral("ab?"));
}

TEST(AnsiCodec, DoesNotDependOnTheLocale) {
    // The program may run under any locale; the code page stays CP936.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(ToAnsi(QString::fromUtf8("中")), QByteArray("\xD6\xD0"));
}

TEST(AnsiCodec, MeasuredLengthCountsACharacterOutsideTheCodePageAsTwoBytes) {
    struct Case {
        QString text;
        qsizetype bytes;
    };
    const Case cases[] = {
        {QString(), 0},
        {QString::fromUtf8("a中b"), 4},
        // A Thai letter and an emoji (one surrogate pair) count 2 each, as the wide characters they are.
        {QString::fromUtf8("a\u0E01b\U0001F600c"), 7},
        {QString(QChar(0xD800)) + u'x', 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::AnsiMeasuredLength(c.text), c.bytes) << c.text.toStdString();
}

TEST(AnsiCodec, AsciiBytesReadTheSameWithOrWithoutTheConverter) {
    // An all-ASCII text is copied; one byte above 0x7F sends the same bytes through the converter.
    QByteArray ascii;
    QString expected;
    for (int byte = 0; byte < 0x80; ++byte) {
        ascii += char(byte);
        expected += QChar(byte);
    }
    EXPECT_EQ(FromAnsi(ascii), expected);
    EXPECT_EQ(FromAnsi(ascii + "\xD6\xD0"), expected + QString::fromUtf8("中"));
    EXPECT_EQ(ToAnsi(expected), ascii);
}
