/*
 * Checks the UTF-8 decoder against a table of byte sequences, and the encoder against fixed bytes
 * and by a round trip. Decoding returns a text together with a valid flag. The two directions are
 * meant to agree even on lone surrogates, which strict UTF-8 forbids.
 */
#include "platform/Utf8Codec.h"

#include <gtest/gtest.h>

using platform::DecodeUtf8;
using platform::EncodeUtf8;

// When valid is false the expected text is empty: the good bytes ahead of the bad one are dropped
// too, as the "a" in strayContinuation is.
struct Utf8DecodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
    bool valid;
};

class Utf8Decode : public testing::TestWithParam<Utf8DecodeCase> {};

TEST_P(Utf8Decode, GivesTheExpectedText) {
    const Utf8DecodeCase& c = GetParam();
    const platform::Utf8Decoded decoded = DecodeUtf8(c.bytes);
    EXPECT_EQ(decoded.valid, c.valid);
    EXPECT_EQ(decoded.text, c.text);
}

// A sequence cut off by the end of the input is left out and the rest stays valid, so "ab"
// survives; the same lead byte followed by a letter makes the input invalid. F4 90 80 80 would be
// 0x110000, one past the last code point. C0 AF is 0x2F, the slash, written in two bytes instead
// of one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    testing::Values(
        Utf8DecodeCase{"ascii", QByteArray("abc"), QStringLiteral("abc"), true},
        Utf8DecodeCase{"twoAndThreeBytes", QByteArray("\xC3\xA9\xE4\xB8\xAD"), QString::fromUtf8("é中"), true},
        Utf8DecodeCase{"fourBytesGiveAPair", QByteArray("x\xF0\x9F\x98\x80y"), QString::fromUtf8("x\U0001F600y"), true},
        Utf8DecodeCase{"strayContinuation",
                       QByteArray("a\x80"
                                  "b"),
                       QString(), false},
        Utf8DecodeCase{"leadWithoutContinuation",
                       QByteArray("a\xE4"
                                  "bc"),
                       QString(), false},
        Utf8DecodeCase{"byteThatStartsNothing", QByteArray("a\xF8\x80\x80\x80\x80"), QString(), false},
        Utf8DecodeCase{"beyondUnicode", QByteArray("\xF4\x90\x80\x80"), QString(), false},
        Utf8DecodeCase{"cutOffAtTheEnd", QByteArray("ab\xE4\xB8"), QStringLiteral("ab"), true},
        // Old files may hold overlong forms and encoded surrogates; they are taken as they are.
        Utf8DecodeCase{"overlongSlash", QByteArray("\xC0\xAF"), QStringLiteral("/"), true},
        Utf8DecodeCase{"encodedSurrogate", QByteArray("\xED\xA0\x80"), QString(QChar(0xD800)), true}),
    [](const testing::TestParamInfo<Utf8DecodeCase>& info) { return info.param.name; });

TEST(Utf8Encode, WritesStandardUtf8) {
    // The four characters take one, two, three and four bytes, ten in all.
    EXPECT_EQ(EncodeUtf8(QString::fromUtf8("a\u00E9\u4E2D\U0001F600")),
              QByteArray("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    EXPECT_EQ(EncodeUtf8(QString()), QByteArray());
    // A lone surrogate keeps its three-byte form so that it reads back as itself.
    EXPECT_EQ(EncodeUtf8(QString(QChar(0xDC00))), QByteArray("\xED\xB0\x80"));
}

TEST(Utf8Encode, RoundTripsEveryPlane) {
    // The characters sit where the encoded length changes: U+07FF is the last of two bytes, U+0800
    // the first of three, U+10000 the first of four, and U+10FFFF the last code point there is.
    const QString text = QString::fromUtf8("A\u07FF\u0800\uFFFD\U00010000\U0010FFFF");
    const platform::Utf8Decoded decoded = DecodeUtf8(EncodeUtf8(text));
    EXPECT_TRUE(decoded.valid);
    EXPECT_EQ(decoded.text, text);
}
