/*
 * Checks CGoodsCsvLineReader on bytes held in memory, as ANSI text and as UTF-16. GoodsCsvReadAll
 * drives the reader over a QBuffer until ReadLine returns false and hands back each line with the
 * line end it had, while GoodsCsvUtf16 builds the marked input for the Unicode cases. Stepping
 * over the mark is the caller's task, so those cases pass a skip of 2.
 */
#include "goodscsv/GoodsCsvLines.h"

#include "platform/AnsiCodec.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

struct SGoodsCsvReadLine {
    QString line;
    QString end;
};

std::vector<SGoodsCsvReadLine> GoodsCsvReadAll(const QByteArray& bytes, bool unicode, qint64 skip = 0) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(skip);
    CGoodsCsvLineReader reader(buffer, unicode);
    std::vector<SGoodsCsvReadLine> lines;
    // One struct serves every call, so ReadLine has to reset end too: a last line without a line
    // feed must not keep the end of the line before it.
    SGoodsCsvReadLine read;
    while (reader.ReadLine(read.line, read.end))
        lines.push_back(read);
    // Position counts from the start of the buffer, skipped bytes included, so it equals the full
    // size once the last line is read.
    EXPECT_EQ(reader.Position(), bytes.size());
    return lines;
}

QByteArray GoodsCsvUtf16(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

TEST(GoodsCsvLines, AnsiLinesEndAtLineFeedsWithOrWithoutCarriageReturns) {
    const auto lines = GoodsCsvReadAll(platform::ToAnsi(QStringLiteral("宝贝,a\r\nsecond\nlone\rcr\n\nlast")), false);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].line, QStringLiteral("宝贝,a"));
    EXPECT_EQ(lines[0].end, QStringLiteral("\r\n"));
    EXPECT_EQ(lines[1].end, QStringLiteral("\n"));
    EXPECT_EQ(lines[2].line, QStringLiteral("lone\rcr"));
    EXPECT_EQ(lines[3].line, QString());
    EXPECT_EQ(lines[4].line, QStringLiteral("last"));
    EXPECT_EQ(lines[4].end, QString());
}

TEST(GoodsCsvLines, LongLinesAreReadWholeInBothEncodings) {
    // Longer than the reader's chunk and than any fixed line buffer.
    const QString longText = QString(70000, QChar(u'长')) + QStringLiteral("end");
    // The line feed at the very end closes "next" and starts no third, empty line.
    const auto ansi = GoodsCsvReadAll(platform::ToAnsi(longText + QStringLiteral("\nnext\n")), false);
    ASSERT_EQ(ansi.size(), 2u);
    EXPECT_EQ(ansi[0].line, longText);
    EXPECT_EQ(ansi[1].line, QStringLiteral("next"));

    const auto unicode = GoodsCsvReadAll(GoodsCsvUtf16(longText + QStringLiteral("\r\nnext")), true, 2);
    ASSERT_EQ(unicode.size(), 2u);
    EXPECT_EQ(unicode[0].line, longText);
    EXPECT_EQ(unicode[0].end, QStringLiteral("\r\n"));
    EXPECT_EQ(unicode[1].line, QStringLiteral("next"));
}

TEST(GoodsCsvLines, Utf16LinesDoNotSplitAtALineFeedByteInsideACharacter) {
    // U+0A0A and U+4E0A hold a 0x0A byte that is no line feed.
    const QString text = QStringLiteral("\u0A0A\u4E0A\tb\nc");
    // In little-endian order U+0A0A is 0A 0A and U+4E0A is 0A 4E, so a search by bytes would cut
    // the text inside its first character.
    const auto lines = GoodsCsvReadAll(GoodsCsvUtf16(text), true, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, QStringLiteral("\u0A0A\u4E0A\tb"));
    EXPECT_EQ(lines[1].line, QStringLiteral("c"));
}

TEST(GoodsCsvLines, AnEmptyFileHasNoLine) {
    EXPECT_TRUE(GoodsCsvReadAll(QByteArray(), false).empty());
    EXPECT_TRUE(GoodsCsvReadAll(QByteArray("\xFF\xFE", 2), true, 2).empty());
}

}  // namespace
