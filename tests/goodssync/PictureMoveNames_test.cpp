// The picture move's address and file-name helpers.

#include "goodssync/PictureMove.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Checks small helpers with tables of input and expected output; only the unique-path test needs
// the disk, and it works in a temporary folder. In the address table a listed host matches itself
// or the end of a longer host after a dot, whatever the case: img01.zanvelimg.example matches,
// evilzanvel.example does not. One list entry may hold several hosts separated by commas. The test
// hosts count only with debug set, so pics.daily.example changes its answer between two rows.
TEST(PictureMoveNames, MarketplaceAddressesAreToldByTheirHost) {
    const QStringList production = {QStringLiteral("zanvelimg.example,zanvel.example")};
    const QStringList test = {QStringLiteral("daily.example")};
    const QString daily = QStringLiteral("http://img.daily.example/imgextra");
    struct {
        const char* address;
        bool debug;
        bool marketplace;
    } cases[] = {
        {"http://img01.zanvelimg.example/a.jpg", false, true},
        {"https://ZANVEL.example/x.png", false, true},
        {"http://evilzanvel.example/a.jpg", false, false},
        {"http://zanvel.example.evil.test/a.jpg", false, false},
        {"http://other.test/a.jpg", false, false},
        {"http://pics.daily.example/a.jpg", false, false},
        {"http://pics.daily.example/a.jpg", true, true},
        {"http://img.daily.example/imgextra/i1/a.jpg", true, true},
        {"file:///home/a.jpg", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(picmove::IsMarketplaceUrl(QString::fromUtf8(c.address), production, c.debug, test, daily),
                  c.marketplace)
            << c.address << " debug " << c.debug;
}

// The flag chooses the encoding of the escaped bytes: with true 图 is written as UTF-8, e5 9b be,
// with false as GBK, cd bc. A blank becomes %20 and an ampersand %26, while the percent sign of an
// existing %20 stays, so an escaped part is not escaped again.
TEST(PictureMoveNames, EscapingWritesBytesOutsidePrintableAsciiAndAmpersands) {
    EXPECT_EQ(picmove::EscapeUrl(QStringLiteral("http://a.test/图 1.jpg?a=1&b=%20"), true),
              QStringLiteral("http://a.test/%e5%9b%be%201.jpg?a=1%26b=%20"));
    EXPECT_EQ(picmove::EscapeUrl(QStringLiteral("http://a.test/图.jpg"), false),
              QStringLiteral("http://a.test/%cd%bc.jpg"));
    EXPECT_TRUE(picmove::NeedsEscaping(QStringLiteral("http://a.test/图.jpg")));
    EXPECT_FALSE(picmove::NeedsEscaping(QStringLiteral("http://a.test/a%20b.jpg")));
}

// Separators, reserved characters and control characters each become one underscore, and an empty
// or blank title or one of only dots still gives a usable name. The limit is 200 bytes of UTF-8,
// not characters: 长 takes three bytes, so 66 of them make 198 and one more would make 201.
TEST(PictureMoveNames, ATitleBecomesOneSafeFileName) {
    struct {
        QString title;
        QString name;
    } cases[] = {
        {QStringLiteral("春装 新款"), QStringLiteral("春装 新款")},
        {QStringLiteral("a/b\\c:d*e?f\"g<h>i|j"), QStringLiteral("a_b_c_d_e_f_g_h_i_j")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QString(), QStringLiteral("_")},
        {QStringLiteral("  "), QStringLiteral("_")},
        {QStringLiteral("a\tb\nc"), QStringLiteral("a_b_c")},
        {QString(300, QChar(u'长')), QString(66, QChar(u'长'))},
        {QString(300, QChar(u'x')), QString(200, QChar(u'x'))},
    };
    for (const auto& c : cases) {
        const QString name = picmove::SafeFileNamePart(c.title);
        EXPECT_EQ(name, c.name) << c.title.toStdString();
        EXPECT_LE(name.toUtf8().size(), 200);
        EXPECT_FALSE(name.contains(u'/'));
    }
}

TEST(PictureMoveNames, AUniquePathCountsBeforeTheLastDot) {
    const QDir dir(test::NewTempFolder());
    const QString path = dir.filePath(QStringLiteral("a.b.txt"));
    EXPECT_EQ(picmove::MakeUniqueFilePath(path), path);
    for (const char* name : {"a.b.txt", "a.b_1.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        // Opening for writing creates the file. Nothing is written, since only its existence
        // matters.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(picmove::MakeUniqueFilePath(path), dir.filePath(QStringLiteral("a.b_2.txt")));
    QFile plain(dir.filePath(QStringLiteral("noext")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    EXPECT_EQ(picmove::MakeUniqueFilePath(dir.filePath(QStringLiteral("noext"))),
              dir.filePath(QStringLiteral("noext_1")));
}

// Thirty characters stay as they are. Thirty-one are cut to 28 with three dots added, so a
// shortened name is itself 31 characters long.
TEST(PictureMoveNames, ANameIsTheTitleCutAfterTwentyEightCharactersWhenLongerThanThirty) {
    EXPECT_EQ(picmove::ShortName(QString(30, QChar(u'a'))), QString(30, QChar(u'a')));
    EXPECT_EQ(picmove::ShortName(QString(31, QChar(u'a'))), QString(28, QChar(u'a')) + QStringLiteral("..."));
}

}  // namespace
