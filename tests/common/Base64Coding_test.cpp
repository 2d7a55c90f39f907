/*
 * Pins a Base64 variant in which '=' is an end mark and not just padding. The encoder closes every
 * output with it, even when the data fills whole groups, and the decoder returns true only after
 * reading it. The text encoder also breaks lines, which the byte encoder does not, and the decoder
 * skips such breaks. Encoding and decoding are checked by tables of cases first, and a round trip
 * over several sizes ends the tests.
 */
#include "common/Base64Coding.h"

#include <gtest/gtest.h>

namespace {

// The pattern is fixed, so a shorter result is the beginning of a longer one. Values wrap at 256:
// index 36 gives 253 and index 37 gives 260, stored as 4.
QByteArray Bytes(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += char(i * 7 + 1);
    return bytes;
}

struct Base64EncodeCase {
    const char* name;
    QByteArray data;
    QString text;
};

class Base64Encode : public testing::TestWithParam<Base64EncodeCase> {};

TEST_P(Base64Encode, EndsEveryOutputWithTheEndMark) {
    const Base64EncodeCase& c = GetParam();
    CBase64Coding coder;
    // The old content shows that Encode replaces its output instead of appending to it.
    QString text = QStringLiteral("old");
    EXPECT_TRUE(coder.Encode(c.data, text));
    EXPECT_EQ(text, c.text);
    QByteArray bytes("old");
    EXPECT_TRUE(coder.Encode(c.data, bytes));
    EXPECT_EQ(bytes, c.text.toLatin1());
}

// One or two bytes already end in padding, which serves as the end mark. "abc" fills its group, so
// YWJj gets an extra '=', and no data gives the mark alone. The high_bytes case passes its length
// because the data holds a zero byte.
INSTANTIATE_TEST_SUITE_P(Short, Base64Encode,
                         testing::Values(Base64EncodeCase{"empty", QByteArray(), QStringLiteral("=")},
                                         Base64EncodeCase{"one", QByteArray("a"), QStringLiteral("YQ==")},
                                         Base64EncodeCase{"two", QByteArray("ab"), QStringLiteral("YWI=")},
                                         Base64EncodeCase{"three", QByteArray("abc"), QStringLiteral("YWJj=")},
                                         Base64EncodeCase{"high_bytes", QByteArray("\xFF\xFE\x00\x80", 4),
                                                          QStringLiteral("//4AgA==")}),
                         [](const testing::TestParamInfo<Base64EncodeCase>& info) { return info.param.name; });

TEST(Base64Coding, TheTextEncoderBreaksLinesAfterEighteenGroups) {
    CBase64Coding coder;
    QString text54;
    QString text108;
    coder.Encode(Bytes(54), text54);
    coder.Encode(Bytes(108), text108);
    // 54 bytes are 18 groups of 3, giving 72 characters, then a line break of 2 and the end mark:
    // 75 in all.
    ASSERT_EQ(text54.size(), 72 + 2 + 1);
    EXPECT_EQ(text54.mid(72), QStringLiteral("\r\n="));
    ASSERT_EQ(text108.size(), 72 + 2 + 72 + 2 + 1);
    EXPECT_EQ(text108.mid(72, 2), QStringLiteral("\r\n"));
    // The second break begins at 72 + 2 + 72 = 146; a full last line is broken too, so the end
    // mark stands alone on its line.
    EXPECT_EQ(text108.mid(146), QStringLiteral("\r\n="));
    EXPECT_EQ(text108.left(72), text54.left(72));

    // 53 bytes: 17 groups and a partial one, no line break.
    QString text53;
    coder.Encode(Bytes(53), text53);
    EXPECT_FALSE(text53.contains(u'\r'));

    // The byte encoder never breaks lines.
    QByteArray bytes108;
    coder.Encode(Bytes(108), bytes108);
    // 108 bytes are 36 groups, or 144 characters, plus the end mark.
    EXPECT_EQ(bytes108.size(), 144 + 1);
    EXPECT_FALSE(bytes108.contains('\r'));
    EXPECT_EQ(bytes108, QString(text108).remove(QStringLiteral("\r\n")).toLatin1());
}

// 16 bytes leave 1 over and 32 leave 2, so both end in ordinary padding and need no extra mark,
// and both stay below the 54 bytes that bring a line break. That is why they equal Qt's own
// encoding.
TEST(Base64Coding, SignatureSizedInputsAreStandardBase64) {
    CBase64Coding coder;
    QString digest;
    QString hexText;
    coder.Encode(Bytes(16), digest);
    coder.Encode(Bytes(32), hexText);
    EXPECT_EQ(digest.size(), 24);
    EXPECT_TRUE(digest.endsWith(QStringLiteral("==")));
    EXPECT_EQ(digest, QString::fromLatin1(Bytes(16).toBase64()));
    EXPECT_EQ(hexText.size(), 44);
    EXPECT_EQ(hexText, QString::fromLatin1(Bytes(32).toBase64()));
}

struct Base64DecodeCase {
    const char* name;
    QString text;
    // The expected output also applies when result is false.
    QByteArray bytes;
    bool result;
};

class Base64Decode : public testing::TestWithParam<Base64DecodeCase> {};

TEST_P(Base64Decode, SucceedsOnlyForDataClosedByTheEndMark) {
    const Base64DecodeCase& c = GetParam();
    CBase64Coding coder;
    // The old content must be gone after a failed decoding as well.
    QByteArray fromText("old");
    EXPECT_EQ(coder.Decode(c.text, fromText), c.result);
    EXPECT_EQ(fromText, c.bytes);
    QByteArray fromBytes("old");
    EXPECT_EQ(coder.Decode(c.text.toLatin1(), fromBytes), c.result);
    EXPECT_EQ(fromBytes, c.bytes);
}

// A false result does not always mean an empty output: "YWJj" without its end mark leaves "abc",
// while "YWJj" followed by a line break leaves nothing. Blanks, tabs and line breaks are skipped
// even inside a group, but other foreign characters before the end mark fail the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decode,
    testing::Values(Base64DecodeCase{"closed", QStringLiteral("YWJj="), QByteArray("abc"), true},
                    Base64DecodeCase{"unclosed_complete", QStringLiteral("YWJj"), QByteArray("abc"), false},
                    Base64DecodeCase{"skipped_inside", QStringLiteral("YW Jj\r\n="), QByteArray("abc"), true},
                    Base64DecodeCase{"tab_inside_group", QStringLiteral("Y\tWJj="), QByteArray("abc"), true},
                    Base64DecodeCase{"cut_group", QStringLiteral("YWJ"), QByteArray(), false},
                    Base64DecodeCase{"invalid_character", QStringLiteral("YW*j="), QByteArray(), false},
                    Base64DecodeCase{"pad_two", QStringLiteral("YQ=="), QByteArray("a"), true},
                    Base64DecodeCase{"pad_one", QStringLiteral("YWI="), QByteArray("ab"), true},
                    Base64DecodeCase{"end_mark_only", QStringLiteral("="), QByteArray(), true},
                    Base64DecodeCase{"empty", QString(), QByteArray(), false},
                    Base64DecodeCase{"trailing_line_break", QStringLiteral("YWJj\r\n"), QByteArray(), false},
                    // The end mark as second character drops the group's first character.
                    Base64DecodeCase{"end_mark_second", QStringLiteral("YWJjY="), QByteArray("abc"), true},
                    // Whatever follows the end mark is not read.
                    Base64DecodeCase{"rest_unread", QStringLiteral("YQ==**"), QByteArray("a"), true},
                    Base64DecodeCase{"nul_is_invalid", QStringView(u"YW\0j=", 5).toString(), QByteArray(), false},
                    Base64DecodeCase{"high_byte_is_invalid", QString::fromUtf16(u"YW\u00E9j="), QByteArray(), false}),
    [](const testing::TestParamInfo<Base64DecodeCase>& info) { return info.param.name; });

TEST(Base64Coding, TextCharactersAboveEightBitsAreInvalid) {
    // U+0141 must not be taken for 'A' (0x41) by cutting it to eight bits.
    CBase64Coding coder;
    QByteArray out;
    EXPECT_FALSE(coder.Decode(QString::fromUtf16(u"YW\u0141j="), out));
    EXPECT_TRUE(out.isEmpty());
}

TEST(Base64Coding, DecodesWhatItEncoded) {
    CBase64Coding coder;
    // The sizes cover no data, each remainder of a group, an end exactly at a line break (54), one
    // byte past it (55) and several breaks (200, with three).
    for (const int size : {0, 1, 2, 3, 16, 32, 54, 55, 200}) {
        SCOPED_TRACE(size);
        QString text;
        coder.Encode(Bytes(size), text);
        QByteArray back;
        EXPECT_TRUE(coder.Decode(text, back));
        EXPECT_EQ(back, Bytes(size));
    }
}

}  // namespace
