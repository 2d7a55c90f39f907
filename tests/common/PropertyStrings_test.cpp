/*
 * Checks the conversions between property texts such as "1:10;2:20", the sorted map of id pairs,
 * and binary blobs of eight-byte records. Texts that go through the map come back ordered, while
 * texts turned straight into a blob and back keep their own order. Two further readers are
 * covered: one that collects a list of values for a property id, and one that strips the names
 * from "name:value" items. The tests also show which functions add to their output argument and
 * which replace it.
 */
#include "common/PropertyStrings.h"

#include <gtest/gtest.h>

namespace {

QString ParseAndJoin(const QString& text) {
    // The map starts empty, so the joined text shows just what the parser accepted from this one
    // text.
    PropertyPairMap pairs;
    ParsePropertyString(text, pairs);
    return JoinPropertyString(pairs);
}

QByteArray Record(int32_t pid, int32_t vid) {
    QByteArray bytes;
    // The property id comes first, then the value id; swapping them would break the expected blobs
    // below.
    for (const int32_t value : {pid, vid}) {
        // Low byte first, four bytes for a number: 10 gives 0A 00 00 00. The cast to unsigned
        // comes before the shift so that -5 gives FB FF FF FF.
        for (int i = 0; i < 4; ++i)
            bytes += char(uint8_t(uint32_t(value) >> (8 * i)));
    }
    return bytes;
}

}  // namespace

TEST(PropertyStrings, PairTextsParseAndJoinSorted) {
    const struct {
        const char* text;
        const char* joined;
    } cases[] = {
        {"3:30;1:10;2:20;1:5;", "1:5;1:10;2:20;3:30"},
        // Blanks around numbers are tolerated; every other malformed item is dropped.
        {"1:10; 2:20 ;x:5;0:3;4:0;:7;8:;9", "1:10;2:20"},
        {"5:6;5:6", "5:6;5:6"},
        {"-1:7", "-1:7"},
        // Trailing characters after the digits are ignored; a second ':' ends the value id.
        {"7:8abc;9:10:11", "7:8;9:10"},
        {"", ""},
        {";;;", ""},
    };
    // Pairs are ordered by property id and then by value id, and equal pairs are both kept: "1:10"
    // and "1:5" come out as "1:5;1:10".
    for (const auto& c : cases)
        EXPECT_EQ(ParseAndJoin(QString::fromLatin1(c.text)), QString::fromLatin1(c.joined)) << c.text;
}

TEST(PropertyStrings, ParsingAddsToTheMap) {
    // The pair already in the map must survive, since parsing does not clear its output.
    PropertyPairMap pairs{{9, 90}};
    ParsePropertyString(QStringLiteral("1:10"), pairs);
    EXPECT_EQ(JoinPropertyString(pairs), QStringLiteral("1:10;9:90"));

    int32_t pid = 0;
    int32_t vid = 0;
    EXPECT_TRUE(ParsePropertyPair(QStringLiteral(" 12 : 34 "), pid, vid));
    EXPECT_EQ(pid, 12);
    EXPECT_EQ(vid, 34);
    // A text without a colon is no pair, not a pair with value id 0.
    EXPECT_FALSE(ParsePropertyPair(QStringLiteral("12"), pid, vid));
}

TEST(PropertyStrings, BlobsHoldLittleEndianRecords) {
    // The old content has to disappear, because the blob is replaced and not appended to.
    QByteArray blob("old");
    PropertyStringToBlob(QStringLiteral("1:10;2:20"), blob);
    EXPECT_EQ(blob, QByteArray::fromHex("010000000A0000000200000014000000"));

    QString text = QStringLiteral("old");
    PropertyBlobToString(blob, text);
    EXPECT_EQ(text, QStringLiteral("1:10;2:20"));

    // Negative ids and the text's order survive the round trip: the pairs go back as they came.
    PropertyStringToBlob(QStringLiteral("-5:2;3:9;3:1"), blob);
    EXPECT_EQ(blob, Record(-5, 2) + Record(3, 9) + Record(3, 1));
    PropertyBlobToString(blob, text);
    EXPECT_EQ(text, QStringLiteral("-5:2;3:9;3:1"));
    // Property 1627207 appears twice with another property between; going through the sorted map
    // would move the two together.
    PropertyStringToBlob(QStringLiteral("20000:7;1627207:-1;20509:3;1627207:28326"), blob);
    EXPECT_EQ(blob, Record(20000, 7) + Record(1627207, -1) + Record(20509, 3) + Record(1627207, 28326));
    PropertyBlobToString(blob, text);
    EXPECT_EQ(text, QStringLiteral("20000:7;1627207:-1;20509:3;1627207:28326"));

    PropertyStringToBlob(QString(), blob);
    EXPECT_TRUE(blob.isEmpty());
}

TEST(PropertyStrings, MarkedAndIncompleteRecordsAreSkipped) {
    QString text;
    // 0x7FFFFFFF in either half of a record drops the whole record, and reading goes on with the
    // next one.
    PropertyBlobToString(Record(1, 10) + Record(0x7FFFFFFF, 5) + Record(2, 0x7FFFFFFF) + Record(3, 30), text);
    EXPECT_EQ(text, QStringLiteral("1:10;3:30"));

    // Twelve bytes hold one full record and half of another; the last four are ignored.
    PropertyBlobToString(Record(4, 40) + QByteArray("\x01\x02\x03\x04", 4), text);
    EXPECT_EQ(text, QStringLiteral("4:40"));

    PropertyBlobToString(QByteArray(), text);
    EXPECT_EQ(text, QString());

    PropertyPairMap pairs{{9, 9}};
    // Unlike ParsePropertyString, reading a blob replaces the map, so {9, 9} is gone afterwards.
    ReadPropertyBlob(Record(1, 1), pairs);
    EXPECT_EQ(pairs, (PropertyPairMap{{1, 1}}));
}

TEST(PropertyStrings, MultiValueTexts) {
    using Values = PropertyValueListMap;
    // An item without a colon goes to property 0, and an empty or unreadable value counts as 0, so
    // "1:10,,12," gives four values. When a property id comes again, its later item is dropped:
    // "1:12" adds nothing to {10, 11}.
    const struct {
        const char* text;
        Values values;
    } cases[] = {
        {"1:10,11;2:20;1:12", Values{{1, {10, 11}}, {2, {20}}}},
        {"5:", Values{{5, {0}}}},
        {"7,8", Values{{0, {7, 8}}}},
        {"1:10,,12,", Values{{1, {10, 0, 12, 0}}}},
        {"", Values{}},
        {";;", Values{{0, {0}}}},
        {"3:x,4", Values{{3, {0, 4}}}},
    };
    for (const auto& c : cases) {
        Values values;
        ParseMultiValuePropertyString(QString::fromLatin1(c.text), values);
        EXPECT_EQ(values, c.values) << c.text;
    }

    // A property that is already in the map keeps its list, just like a repeated id within one
    // text.
    Values existing{{1, {99}}};
    ParseMultiValuePropertyString(QStringLiteral("1:10;2:20"), existing);
    EXPECT_EQ(existing, (Values{{1, {99}}, {2, {20}}}));
}

TEST(PropertyStrings, SplitBySemicolonAppendsTheValues) {
    const struct {
        const char* text;
        const char* appended;
    } cases[] = {
        {"Color:Red;Size:XL", "Red;XL"},
        {"a:1;b:2;", "1;2;"},
        {"x;y", "x;y"},
        {"a:b:c", "b:c"},
        {"", ""},
        {";a:1", ";1"},
    };
    for (const auto& c : cases) {
        // The leading ">" proves that the values are appended. Items are cut at their first colon,
        // so "a:b:c" leaves "b:c", and an item without a colon is taken whole.
        QString output = QStringLiteral(">");
        SplitBySemicolon(QString::fromLatin1(c.text), output);
        EXPECT_EQ(output, QStringLiteral(">") + QString::fromLatin1(c.appended)) << c.text;
    }
}
