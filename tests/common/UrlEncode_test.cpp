#include "common/UrlEncode.h"

#include <gtest/gtest.h>

namespace {

struct UrlEncodeCase {
    const char* name;
    QString text;
    const char* encoded;
};

class UrlEncodeUtf8 : public testing::TestWithParam<UrlEncodeCase> {};

TEST_P(UrlEncodeUtf8, EncodesTheUtf8BytesExactly) {
    EXPECT_EQ(CURLEncode::EncodeUtf8(GetParam().text), QString::fromLatin1(GetParam().encoded));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncodeUtf8,
    testing::Values(UrlEncodeCase{"separators", QStringLiteral(" &="), "%20%26%3D"},
                    UrlEncodeCase{"passing", QStringLiteral("AZaz09-._*'()"), "AZaz09-._*'()"},
                    UrlEncodeCase{"tilde", QStringLiteral("~"), "%7E"},
                    UrlEncodeCase{"unsafe_set", QStringLiteral("\"<>%\\^[]`+$,@:;/!#?=&{}|"),
                                  "%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26%7B%7D%7C"},
                    UrlEncodeCase{"controls", QString::fromUtf16(u"\t\n\u007F"), "%09%0A%7F"},
                    // A byte above 0x80 escapes the byte after it too, and escaping that follower clears the rule.
                    UrlEncodeCase{"cjk_then_letter", QString::fromUtf16(u"\u4E2Da"), "%E4%B8%AD%61"},
                    UrlEncodeCase{"cjk_then_digit", QString::fromUtf8("中文1"), "%E4%B8%AD%E6%96%871"},
                    // A follower from the unsafe set is escaped as unsafe, which clears the rule as well.
                    UrlEncodeCase{"two_byte_then_unsafe_then_letter", QString::fromUtf16(u"\u00E9=a"), "%C3%A9%3Da"},
                    UrlEncodeCase{"empty", QString(), ""}),
    [](const testing::TestParamInfo<UrlEncodeCase>& info) { return info.param.name; });

TEST(UrlEncode, TheAnsiFormEncodesCodePage936Bytes) {
    // 中 is D6 D0 and 文 is CE C4 in CP936: each lead byte escapes its trail byte, then the rule is clear.
    EXPECT_EQ(CURLEncode::Encode(QString::fromUtf8("中文")), QStringLiteral("%D6%D0%CE%C4"));
    EXPECT_EQ(CURLEncode::Encode(QString::fromUtf8("中a")), QStringLiteral("%D6%D0a"));
    // The euro sign is the single byte 0x80, which is escaped but does not escape the next byte.
    EXPECT_EQ(CURLEncode::Encode(QString::fromUtf8("€a")), QStringLiteral("%80a"));
    EXPECT_EQ(CURLEncode::Encode(QStringLiteral("a b:c")), QStringLiteral("a%20b%3Ac"));
}

TEST(UrlEncode, EncodesRawBytes) {
    EXPECT_EQ(CURLEncode::EncodeBytes(QByteArray("\x81"
                                                 "A\x80"
                                                 "B\x00",
                                                 5)),
              QByteArray("%81%41%80B%00"));
    EXPECT_EQ(CURLEncode::ToHex(0x0A), QByteArray("0A"));
    EXPECT_EQ(CURLEncode::ToHex(0xFF), QByteArray("FF"));
    EXPECT_EQ(CURLEncode::ToHex(0x00), QByteArray("00"));
    EXPECT_EQ(CURLEncode::EscapeByte(0x3D), QByteArray("%3D"));
}

struct UrlDecodeCase {
    const char* name;
    QByteArray encoded;
    QByteArray decoded;
};

class UrlDecodeBytes : public testing::TestWithParam<UrlDecodeCase> {};

TEST_P(UrlDecodeBytes, DecodesWithoutCheckingTheDigits) {
    EXPECT_EQ(CURLEncode::DecodeBytes(GetParam().encoded), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlDecodeBytes,
                         testing::Values(UrlDecodeCase{"either_case", QByteArray("%41%4a%4A"), QByteArray("AJJ")},
                                         UrlDecodeCase{"plus_stays", QByteArray("a+b"), QByteArray("a+b")},
                                         UrlDecodeCase{"not_a_digit", QByteArray("%G1"), QByteArray("\x01")},
                                         UrlDecodeCase{"high_bytes", QByteArray("%D6%d0"), QByteArray("\xD6\xD0")},
                                         // An escape cut short by the end of the text is copied as it stands.
                                         UrlDecodeCase{"cut_escape_one", QByteArray("ab%4"), QByteArray("ab%4")},
                                         UrlDecodeCase{"cut_escape_none", QByteArray("ab%"), QByteArray("ab%")},
                                         UrlDecodeCase{"escape_at_end", QByteArray("ab%41"), QByteArray("abA")}),
                         [](const testing::TestParamInfo<UrlDecodeCase>& info) { return info.param.name; });

TEST(UrlEncode, DecodeReadsTheBytesInTheAnsiCodePage) {
    EXPECT_EQ(CURLEncode::Decode(QStringLiteral("%D6%D0%CE%C4")), QString::fromUtf8("中文"));
    EXPECT_EQ(CURLEncode::Decode(QStringLiteral("a%00b")), QStringLiteral("a"));
    EXPECT_EQ(CURLEncode::Decode(QStringLiteral("prepay_cat%3A1")), QStringLiteral("prepay_cat:1"));
    // Text that is not escaped is taken in the code page as well.
    EXPECT_EQ(CURLEncode::Decode(QString::fromUtf8("中%3A")), QString::fromUtf8("中:"));
}

TEST(UrlEncode, TheAnsiFormsRoundTrip) {
    const QString text = QString::fromUtf8("类目 name:值;a=b&c~d");
    EXPECT_EQ(CURLEncode::Decode(CURLEncode::Encode(text)), text);
}

}  // namespace
