/*
 * Exports goods from a test store and checks the bytes of the file, the pictures copied beside it
 * and the counters and texts left in the job. The usual path is to store goods with their
 * pictures, videos and SKUs, call Reload and export the stock group; one test calls
 * BuildGoodsCsvLine directly to look at single fields. Rows are taken apart again with
 * SplitCsvRow, which leaves the quotes on a field and tells through its flag whether a quoted
 * field is still open at the end of the text.
 */
#include "goodscsv/GoodsCsvWriter.h"

#include "common/PictureFiles.h"
#include "goodscsv/GoodsCsvFormat.h"
#include "goodscsv/GoodsCsvLines.h"
#include "tests/goodscsv/GoodsCsvFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {

class GoodsCsvWriterTest : public test::GoodsCsvTest {
protected:
    // Two goods with pictures, a video and SKUs, every field fixed.
    void StoreSmallShop() {
        SGoodsRecord first = test::FullGoodsRecord(1);
        // The quotes and comma here, the line feed and TAB in the description and the quote in the
        // city are all characters a row could break on. The description's line feed also makes
        // this goods take two physical lines, which the line count in the test of the file's form
        // depends on.
        first.Title = QStringLiteral("纯棉 \"经典\" 短袖, 白色");
        first.Description = QStringLiteral("<p>第一行\n第二行\t制表</p>");
        first.City = QStringLiteral("杭\"州");
        const int64_t firstRow = store->InsertGoods(Stock()->GetId(), first);
        SGoodsRecord second;
        second.Title = QStringLiteral("空白宝贝");
        store->InsertGoods(Stock()->GetId(), second);
        Reload();
        // Pictures, videos and SKUs refer to their goods by ClientId, not by the row number
        // InsertGoods returns, so the stored record is read back to get it.
        firstClientId = StoredGoods(firstRow).ClientId;

        SPicUnit main;
        main.GoodsId = firstClientId;
        main.PicClientId = QStringLiteral("P1");
        main.Name = QStringLiteral("0123456789abcdef0123456789abcdef");
        main.PicIndex = 0;
        main.Url = QStringLiteral("http://img.zanvel.test/i1/main.jpg");
        main.ImgStatus = 1;
        store->UpdateOrInsertPicUnit(main);
        // Starting from main keeps the goods and the address the same; client id, index, name and
        // status set this picture apart.
        SPicUnit deleted = main;
        deleted.PicClientId = QStringLiteral("P2");
        deleted.PicIndex = 1;
        deleted.Name = QStringLiteral("deleted");
        deleted.ImgStatus = 3;
        store->UpdateOrInsertPicUnit(deleted);
        SVideoUnit video;
        video.GoodsId = firstClientId;
        video.VideoClientId = QStringLiteral("V1");
        video.VideoId = 31;
        video.VideoPreviewName = QStringLiteral("fedcba9876543210fedcba9876543210");
        video.VideoURL = QStringLiteral("http://v.zanvel.test/31.swf");
        store->UpdateOrInsertVideoUnit(video);
        SSkuUnit sku;
        sku.GoodsId = firstClientId;
        sku.Price = 19.9;
        sku.Quantity = 4;
        sku.Outcode = QStringLiteral("W-S");
        sku.Properties = QStringLiteral("1627207:28320;20509:28314");
        store->UpdateOrInsertSkuUnit(sku);
    }

    QString firstClientId;
};

// The comparison covers the whole file, so a change to StoreSmallShop that reaches a written field
// needs the golden file changed along with it.
TEST_F(GoodsCsvWriterTest, ExportWritesTheGoldenFileByteForByte) {
    StoreSmallShop();
    const QString path = CsvPath();
    SGoodsCsvJob job;
    ASSERT_TRUE(ExportAll(Stock(), path, &job));
    EXPECT_EQ(job.Exported, 2);
    EXPECT_EQ(job.Done, 2);
    EXPECT_EQ(job.Total, 2);
    const QByteArray written = test::ReadBytes(path);
    const QByteArray golden = test::ReadBytes(test::DataFile(QStringLiteral("goodscsv/export-golden.csv")));
    if (written != golden)
        test::WriteBytes(QStringLiteral("/tmp/goodscsv-export-actual.csv"), written);
    EXPECT_EQ(written, golden) << "written file kept at /tmp/goodscsv-export-actual.csv";
}

TEST_F(GoodsCsvWriterTest, TheFileIsUtf16WithAMarkTabsAndBareLineFeeds) {
    StoreSmallShop();
    ASSERT_TRUE(ExportAll(Stock(), CsvPath()));
    const QByteArray bytes = test::ReadBytes(CsvPath());
    ASSERT_GT(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    // The two bytes of the mark are stepped over and the rest is taken as UTF-16 units, half as
    // many as there are bytes left.
    const QString text(reinterpret_cast<const QChar*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_FALSE(text.contains(u'\r'));
    const QStringList lines = text.split(u'\n');
    // Title, two goods in the list's title order (the second spans two physical lines inside its quoted
    // description), and nothing after the last line feed.
    EXPECT_EQ(lines.front(), GetMainLanguage()->Strings.CSVRowTitle);
    EXPECT_TRUE(lines.back().isEmpty());
    EXPECT_TRUE(text.endsWith(QStringLiteral("\t\n")));
    bool open = false;
    const QStringList fields = goodscsv::SplitCsvRow(lines[1], u'\t', open);
    EXPECT_EQ(fields.size(), 47);  // 46 fields, each followed by a TAB
    EXPECT_EQ(fields[0], QStringLiteral("\"空白宝贝\""));
    EXPECT_EQ(fields[45], QStringLiteral("0"));
    // The five parts are the title row, the blank goods, the two halves of the goods with the line
    // feed in its description, and the empty text after the last line feed.
    EXPECT_EQ(lines.size(), 5);
    goodscsv::SplitCsvRow(lines[2], u'\t', open);
    EXPECT_TRUE(open);  // the description goes on in the next line
}

// Picture and SKU lists are normally written without quotes, and a quote in the middle of one
// stays single. A TAB, a carriage return, a line feed or a quote as the first character forces the
// whole field into quotes, and then the quotes inside it are doubled. A name of "p gives the list
// "p:0:0:|; and is written as """p:0:0:|;".
TEST_F(GoodsCsvWriterTest, ListColumnsAreBareUnlessBareTheyWouldBreakTheRow) {
    struct SCase {
        const char* what;
        QString pictureName;
        QString pictureUrl;
        QString outcode;
        QString pictures;  // the fields as written
        QString skus;
    };
    const SCase cases[] = {
        {"plain lists", QStringLiteral("p1"), QStringLiteral("http://img.zanvel.test/a.jpg"), QStringLiteral("W-S"),
         QStringLiteral("p1:0:0:|http://img.zanvel.test/a.jpg;"), QStringLiteral("2.500000:1:W-S:1:2;")},
        {"quotes inside", QStringLiteral("p\"1"), QStringLiteral("http://img.zanvel.test/\"a\".jpg"),
         QStringLiteral("W\"S"), QStringLiteral("p\"1:0:0:|http://img.zanvel.test/\"a\".jpg;"),
         QStringLiteral("2.500000:1:W\"S:1:2;")},
        {"a TAB in an outer code", QStringLiteral("p1"), QString(), QStringLiteral("W\tS"), QStringLiteral("p1:0:0:|;"),
         QStringLiteral("\"2.500000:1:W\tS:1:2;\"")},
        {"a line break in an address", QStringLiteral("p1"), QStringLiteral("http://a\n.jpg"), QStringLiteral("W"),
         QStringLiteral("\"p1:0:0:|http://a\n.jpg;\""), QStringLiteral("2.500000:1:W:1:2;")},
        {"a quote first", QStringLiteral("\"p"), QString(), QStringLiteral("W\r"), QStringLiteral("\"\"\"p:0:0:|;\""),
         QStringLiteral("\"2.500000:1:W\r:1:2;\"")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SPicUnit picture;
        picture.Name = c.pictureName;
        picture.Url = c.pictureUrl;
        SSkuUnit sku;
        // The price is written with six decimals, then come quantity, outer code and properties,
        // each after a colon: 2.5, 1, W-S and 1:2 become 2.500000:1:W-S:1:2; with a semicolon
        // closing the entry.
        sku.Price = 2.5;
        sku.Quantity = 1;
        sku.Outcode = c.outcode;
        sku.Properties = QStringLiteral("1:2");
        const QString line = goodscsv::BuildGoodsCsvLine(SGoodsRecord(), {picture}, {}, {sku});
        bool open = false;
        const QStringList fields = goodscsv::SplitCsvRow(line, u'\t', open);
        EXPECT_FALSE(open);
        ASSERT_EQ(fields.size(), 47);  // the row stays whole
        // The column constants count from 1 and the split fields from 0, hence the subtraction.
        EXPECT_EQ(fields[goodscsv::kPictures - 1], c.pictures);
        EXPECT_EQ(fields[goodscsv::kVideos - 1], QString());
        EXPECT_EQ(fields[goodscsv::kSkus - 1], c.skus);
        EXPECT_EQ(fields[goodscsv::kInputPropIds - 1], QStringLiteral("\",\""));  // the next column in its place
    }
}

TEST_F(GoodsCsvWriterTest, ManyGoodsKeepTheirSkusAcrossReadBatchesAndTheStoreIsLeftFree) {
    // More goods than one read batch holds, each with its own SKU, so that every batch boundary is crossed.
    const int count = 250;
    for (int i = 0; i < count; ++i) {
        SGoodsRecord goods;
        goods.Title = QStringLiteral("批量 %1").arg(i);
        store->InsertGoods(Stock()->GetId(), goods);
        SSkuUnit sku;
        // The SKU belongs to this goods alone, so a batch that mixed up or dropped SKUs would show
        // in the exported rows.
        sku.GoodsId = goods.ClientId;
        sku.Price = 1 + i;
        sku.Quantity = i;
        sku.Outcode = QStringLiteral("B%1").arg(i);
        sku.Properties = QStringLiteral("1627207:%1").arg(28000 + i);
        store->UpdateOrInsertSkuUnit(sku);
    }
    Reload();
    SGoodsCsvJob job;
    ASSERT_TRUE(ExportAll(Stock(), CsvPath(), &job));
    EXPECT_EQ(job.Exported, count);
    const QByteArray bytes = test::ReadBytes(CsvPath());
    const QString text(reinterpret_cast<const QChar*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // These goods have no line break in their text, so each takes one physical line; the extra one
    // is the title row. Splitting without empty parts has already dropped what follows the last
    // line feed.
    ASSERT_EQ(lines.size(), count + 1);
    QSet<QString> skus;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        bool open = false;
        const QStringList fields = goodscsv::SplitCsvRow(lines[i], u'\t', open);
        ASSERT_GT(fields.size(), 38);
        // Index 38 is the SKU list, column 39 counted from 1.
        skus << fields[38];
    }
    // A set keeps equal texts once, so reaching the full count shows that no SKU list was repeated
    // or left blank in place of another.
    EXPECT_EQ(skus.size(), count);
    // The first and the last goods are checked in full: for i = 249 the price is 1 + 249 = 250,
    // the quantity 249 and the property value 28000 + 249 = 28249.
    EXPECT_TRUE(skus.contains(QStringLiteral("1.000000:0:B0:1627207:28000;")));
    EXPECT_TRUE(skus.contains(QStringLiteral("250.000000:249:B249:1627207:28249;")));
    // No read transaction is left open: the store takes a write at once.
    EXPECT_EQ(sqlite3_get_autocommit(store->GetThreadConnection().get()->Connection()), 1);
    SGoodsRecord after;
    EXPECT_GT(store->InsertGoods(Stock()->GetId(), after), 0);
}

TEST_F(GoodsCsvWriterTest, PicturesAreCopiedBesideTheFileAndAMissingOneIsPassedOver) {
    StoreSmallShop();
    const QString nick = test::TestNick();
    // Only the main picture gets a source file, with the four bytes "main" as content, so the copy
    // can be told by its bytes.
    test::WriteBytes(GetGoodsPictureFile(nick, QStringLiteral("0123456789abcdef0123456789abcdef")), "main");
    // The video preview's file is missing: its entry is still written.
    ASSERT_TRUE(ExportAll(Stock(), CsvPath()));
    const QString side = folder + QStringLiteral("/goods/");
    EXPECT_EQ(test::ReadBytes(side + QStringLiteral("0123456789abcdef0123456789abcdef.zvi")), QByteArray("main"));
    EXPECT_FALSE(QFileInfo::exists(side + QStringLiteral("fedcba9876543210fedcba9876543210.zvi")));
    EXPECT_FALSE(QFileInfo::exists(side + QStringLiteral("deleted.zvi")));
    const QByteArray bytes = test::ReadBytes(CsvPath());
    const QString text(reinterpret_cast<const QChar*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // A video entry is its id, preview name and address joined by colons and closed by a
    // semicolon. It does not depend on the preview's file having been copied.
    EXPECT_TRUE(text.contains(QStringLiteral("31:fedcba9876543210fedcba9876543210:http://v.zanvel.test/31.swf;")));
}

TEST_F(GoodsCsvWriterTest, APictureThatCannotBeCopiedBesideTheFileEndsTheExportWithTheFileAndTheReason) {
    StoreSmallShop();
    const QString nick = test::TestNick();
    test::WriteBytes(GetGoodsPictureFile(nick, QStringLiteral("0123456789abcdef0123456789abcdef")), "main");
    // A folder stands where the picture's copy goes: no copy can be made there.
    const QString blocked = folder + QStringLiteral("/goods/0123456789abcdef0123456789abcdef.zvi");
    ASSERT_TRUE(QDir().mkpath(blocked));
    SGoodsCsvJob job;
    EXPECT_FALSE(ExportAll(Stock(), CsvPath(), &job));
    EXPECT_TRUE(job.FailureText.contains(QDir::toNativeSeparators(blocked))) << job.FailureText.toStdString();
    // With two goods stored, 0 or 1 passes here. The blank goods has no picture and comes first in
    // the list, so it may already be counted when the copy fails.
    EXPECT_LT(job.Exported, Stock()->GetGoodsCount());
}

TEST_F(GoodsCsvWriterTest, AnExportCancelledBeforeItStartsWritesNoFile) {
    StoreSmallShop();
    SGoodsCsvJob job;
    // The job is filled in by hand with a group, positions for both goods, a path and a member,
    // which leaves the cancel flag as the reason for the refusal.
    job.Mode = SGoodsCsvJob::kExport;
    job.Group = Stock();
    job.Positions = {0, 1};
    job.FilePath = CsvPath();
    SetJobMember(job, member.get());
    job.Cancel = true;
    // A cancelled job does not start.
    EXPECT_FALSE(goodscsv::ExportGoodsCsv(job));
    EXPECT_FALSE(QFileInfo::exists(CsvPath()));
}

TEST_F(GoodsCsvWriterTest, AFileThatCannotBeMadeFailsWithTheSystemsReason) {
    StoreSmallShop();
    SGoodsCsvJob job;
    // The parent folder does not exist, so the file cannot be created and the failure comes before
    // a goods is counted. The wording depends on the system, so the text is only required not to
    // be empty.
    EXPECT_FALSE(ExportAll(Stock(), folder + QStringLiteral("/missing/folder/goods.csv"), &job));
    EXPECT_FALSE(job.FailureText.isEmpty());
    EXPECT_EQ(job.Exported, 0);
}

// The same job is tried three times as it fills up: with neither group nor positions, with a group
// but no positions, and with both but in import mode. Each try must return false and leave no file
// behind.
TEST_F(GoodsCsvWriterTest, NothingRunsWithoutASourceOrPositions) {
    SGoodsCsvJob job;
    job.Mode = SGoodsCsvJob::kExport;
    job.FilePath = CsvPath();
    EXPECT_FALSE(goodscsv::ExportGoodsCsv(job));
    job.Group = Stock();
    EXPECT_FALSE(goodscsv::ExportGoodsCsv(job));
    job.Positions = {0};
    job.Mode = SGoodsCsvJob::kImport;
    EXPECT_FALSE(goodscsv::ExportGoodsCsv(job));
    EXPECT_FALSE(QFileInfo::exists(CsvPath()));
}

// A goods whose SKUs the file cannot hold as they are stays out of it, and the line naming it names the
// field, the value and the character that is in the value: never characters the value does not hold.
TEST_F(GoodsCsvWriterTest, AGoodsLeftOutIsNamedWithTheCharacterItsValueHolds) {
    struct SCase {
        const char* title;
        QString outcode;
        QString pairs;
        QString names;  // the names of the seller's own values, when the SKU has one
        const char* field;
        QChar character;
    };
    // When a value holds several refused characters, one is named: W+"'<> is reported for its
    // double quote. In the third case the TAB comes before the quote, yet the quote is named,
    // because a TAB can be written inside a quoted field.
    const SCase cases[] = {
        {"引号与尖括号", QStringLiteral("W+\"'<>"), QStringLiteral("1627207:28320"), QString(), "SKU 商家编码", u'"'},
        {"单引号", QStringLiteral("W+'1"), QStringLiteral("1627207:28320"), QString(), "SKU 商家编码", u'\''},
        {"制表符与引号", QStringLiteral("A\t\"B"), QStringLiteral("1627207:28320"), QString(), "SKU 商家编码", u'"'},
        {"第二个冒号", QStringLiteral("R:1"), QStringLiteral("1627207:28320"), QString(), "SKU 商家编码", u':'},
        {"逗号", QStringLiteral("A,B"), QStringLiteral("1627207:28320"), QString(), "SKU 商家编码", u','},
        {"名称里的美元符", QStringLiteral("S-1"), QStringLiteral("1627207:-1"), QStringLiteral("1627207:-1:颜色:红$蓝"),
         "自定义属性值", u'$'},
    };
    for (const SCase& c : cases) {
        SGoodsRecord goods = test::FullGoodsRecord(1);
        goods.Title = QString::fromUtf8(c.title);
        const int64_t row = store->InsertGoods(Stock()->GetId(), goods);
        SSkuUnit sku;
        sku.GoodsId = StoredGoods(row).ClientId;
        sku.Price = 9;
        sku.Quantity = 1;
        sku.Outcode = c.outcode;
        sku.Properties = c.pairs;
        sku.Properties_name = c.names;
        // The extension is set only for the case with names of the seller's own values. There the
        // outer code S-1 is acceptable, so the dollar sign in the names is what keeps the goods
        // out.
        sku.Extension = c.names.isEmpty() ? QString() : QStringLiteral("1");
        store->UpdateOrInsertSkuUnit(sku);
    }
    Reload();
    SGoodsCsvJob job;
    // Leaving goods out is not a failure: the export returns true even though none of them is
    // written, and the reasons are collected in NotWritten. The refusal belongs to the export,
    // since BuildGoodsCsvLine by itself writes an outer code with a quote in it.
    ASSERT_TRUE(ExportAll(Stock(), CsvPath(), &job));
    EXPECT_EQ(job.Exported, 0);
    ASSERT_EQ(job.NotWritten.size(), qsizetype(std::size(cases)));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        // The line is looked up by its title, which is different in each case, so the order of
        // NotWritten does not matter.
        const auto line = std::find_if(job.NotWritten.begin(), job.NotWritten.end(),
                                       [&](const QString& text) { return text.startsWith(title + u'：'); });
        ASSERT_NE(line, job.NotWritten.end()) << job.NotWritten.join(u'\n').toStdString();
        const QString value = c.names.isEmpty() ? c.outcode : c.names;
        // The line is title, full-width colon, field, quoted value and quoted character. The
        // second case gives 单引号：SKU 商家编码“W+'1”含有“'”.
        EXPECT_EQ(*line, title + QStringLiteral("：") + QString::fromUtf8(c.field) + QStringLiteral("“") + value +
                             QStringLiteral("”含有“") + c.character + QStringLiteral("”"));
        EXPECT_TRUE(value.contains(c.character));
    }
}

}  // namespace
