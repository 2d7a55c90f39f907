/*
 * Runs whole imports into a real store and checks the stored goods, their pictures, videos and
 * SKUs, and the counts and lists that the job reports. A test writes a CSV file into the temporary
 * folder, by hand from column numbers or by exporting stored goods, imports it into a new group or
 * a built-in online one, and reads the rows back from the store. The job carries the request as
 * well as the result, so each import gets its own. Tests that put goods straight into the store
 * call Reload before the group tree is used for an export or import. Failures are provoked inside
 * the store with SQL triggers or damaged pages, and on disk with folders standing where files
 * should go.
 */
#include "goodscsv/GoodsCsvImport.h"

#include "app/core/ShopCategories.h"
#include "common/FileUtils.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "dbcommon/Sqlite3Database.h"
#include "goodscsv/GoodsCsvFormat.h"
#include "goodscsv/GoodsCsvPictures.h"
#include "goodscsv/GoodsCsvTexts.h"
#include "tests/database/DamagedStorePages.h"
#include "tests/goodscsv/GoodsCsvFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <set>

#include <gtest/gtest.h>

namespace {

using namespace goodscsv;

// Builds import files from column numbers, so a test names just the columns it is about. Fields go
// into the line raw: a text has to bring its own quotes, and must be quoted with its inner quotes
// doubled if it holds the separator or a line break.
class GoodsCsvImportTest : public test::GoodsCsvTest {
protected:
    // A data line under the catalogue's titles: the given fields by column number, the others empty.
    static QString Row(const std::map<int, QString>& fields, QChar separator = u'\t') {
        // Columns count from 1 to kColumnCount, and each gets a field even when it is empty,
        // because fields are matched to titles by position. A key outside that range adds nothing
        // to the line.
        QStringList row;
        for (int column = 1; column <= kColumnCount; ++column) {
            const auto found = fields.find(column);
            row << (found == fields.end() ? QString() : found->second);
        }
        // The separator after the last column adds one empty field to the split row; the columns
        // before it keep their positions.
        return row.join(separator) + separator;
    }
    static QString TitleLine(QChar separator = u'\t') { return Titles().join(separator); }

    // Imports a UTF-16 file of the title line and rows into a new ordinary group.
    std::vector<SGoodsRecord> ImportRows(const QStringList& rows, SGoodsCsvJob& job,
                                         const QString& title = TitleLine()) {
        // The rows are joined with a bare line feed, so a line break inside a quoted field looks
        // the same to the file as the end of a row, and just the quotes tell them apart.
        WriteUnicodeFile(CsvPath(), title + u'\n' + rows.join(u'\n') + u'\n');
        IGoodsGroup* target = NewGroup(QStringLiteral("导入"));
        // The result of the import is dropped here. A test that expects a failure or a count reads
        // it from the job, or calls Import itself.
        Import(target, CsvPath(), job);
        return GoodsOf(target);
    }
    // For tests that look at the stored goods alone; the job and its report are thrown away.
    std::vector<SGoodsRecord> ImportRows(const QStringList& rows) {
        SGoodsCsvJob job;
        return ImportRows(rows, job);
    }
};

// Goods go from the store to a file and back into another group, with values picked to break a
// careless writer or reader: quotes, separators and line breaks inside texts, a very long
// description, and numbers at the edge of their types.
TEST_F(GoodsCsvImportTest, ARoundTripKeepsEveryFieldOfAwkwardGoods) {
    const QString longDescription = QStringLiteral("<p>") + QString(20000, QChar(u'述')) + QStringLiteral("</p>");
    std::vector<SGoodsRecord> sources;
    for (int i = 0; i < 3; ++i)
        sources.push_back(test::FullGoodsRecord(i));
    sources[0].Title = QStringLiteral("\"引号\" 标题, 带逗号\t和制表");
    sources[0].Description = QStringLiteral("第一行\n第二行\r\n第三行 \"引\"");
    sources[0].City = QStringLiteral("杭\"州");
    sources[0].Prov = QStringLiteral("浙,江\t");
    // Twenty-nine characters here and kSellerCodeLength further down, so a code at the full length
    // is covered beside one of another length.
    sources[0].SellerCode = QString(29, QChar(u'码'));
    sources[0].Properties_alias = QStringLiteral("20:1:\"大红\";");
    sources[0].InputPropStr = QStringLiteral("品牌\"甲\"");
    sources[1].Description = longDescription;
    // A quote right before a separator ends an undoubled quoted text early: the row would fall apart.
    sources[1].City = QStringLiteral("x\"\ty");
    // The text is quote, comma, quote. Written out it becomes three quotes, a comma and three
    // quotes, which a reader that does not pair the quotes would cut at the comma.
    sources[1].SellerCode = QStringLiteral("\",\"");
    // This is 2 to the power of 53 plus 1, the first whole number a double cannot hold. Read by
    // way of a fraction it would come back ending in 992. The rebate below is the largest signed
    // 64-bit value and checks the same at the top of the range.
    sources[1].CategoryId = 9007199254740993LL;
    sources[1].Rebate = 9223372036854775807LL;
    sources[2].Title = QStringLiteral("\"");
    sources[2].SellerCode = QString(kSellerCodeLength, QChar(u'x'));
    for (SGoodsRecord& goods : sources)
        store->InsertGoods(Stock()->GetId(), goods);
    Reload();
    ASSERT_TRUE(ExportAll(Stock(), CsvPath()));

    IGoodsGroup* target = NewGroup(QStringLiteral("回来"));
    SGoodsCsvJob job;
    ASSERT_TRUE(Import(target, CsvPath(), job));
    EXPECT_EQ(job.Imported, 3);
    EXPECT_EQ(job.FailedRows, 0);
    EXPECT_FALSE(job.RolledBack);
    EXPECT_EQ(target->GetGoodsCount(), 3);
    std::vector<SGoodsRecord> read = GoodsOf(target);
    ASSERT_EQ(read.size(), 3u);
    // Matched by their quantities, which differ.
    const auto byQuantity = [](const SGoodsRecord& a, const SGoodsRecord& b) { return a.Quantity < b.Quantity; };
    // Both lists are sorted by the same key so that index i names one goods in each. The
    // quantities have to stay distinct, as std::sort gives no order to equal ones and the pairing
    // would become arbitrary.
    std::sort(read.begin(), read.end(), byQuantity);
    std::sort(sources.begin(), sources.end(), byQuantity);
    for (std::size_t i = 0; i < read.size(); ++i) {
        const SGoodsRecord& in = sources[i];
        const SGoodsRecord& out = read[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(out.Title, in.Title);
        EXPECT_EQ(out.Description, in.Description);
        EXPECT_EQ(out.City, in.City);
        EXPECT_EQ(out.Prov, in.Prov);
        EXPECT_EQ(out.SellerCode, in.SellerCode);
        EXPECT_EQ(out.Properties_alias, in.Properties_alias);
        EXPECT_EQ(out.InputPropIds, in.InputPropIds);
        EXPECT_EQ(out.InputPropStr, in.InputPropStr);
        EXPECT_EQ(out.CategoryId, in.CategoryId);
        EXPECT_EQ(out.Rebate, in.Rebate);
        EXPECT_EQ(out.ShopCategoryIds, in.ShopCategoryIds);
        EXPECT_DOUBLE_EQ(out.Price, in.Price);
        EXPECT_DOUBLE_EQ(out.EMSPostFee, in.EMSPostFee);
        EXPECT_EQ(out.Quantity, in.Quantity);
        EXPECT_EQ(out.StartDate, in.StartDate);
        EXPECT_EQ(out.LastModifyTime, in.LastModifyTime);
        // Compared as bytes, which also holds the order of the property pairs.
        EXPECT_EQ(out.PropertiesBytes(), in.PropertiesBytes());
        EXPECT_EQ(out.ApproveStatus, in.ApproveStatus);
        EXPECT_EQ(out.AutoFill, in.AutoFill);
        EXPECT_EQ(out.Action_Point, in.Action_Point);
        // A new goods of its own.
        EXPECT_TRUE(test::IsClientIdText(out.ClientId));
        EXPECT_NE(out.ClientId, in.ClientId);
        EXPECT_TRUE(out.ServerId.isEmpty());
        EXPECT_EQ(out.NumberId, 0);
    }
}

// The picture file makes the full journey: the export copies it beside the CSV file, the member's
// own copy is removed, and the import has to bring it back under the same name. The units hang on
// the goods' client id, which is read from the store after the insert.
TEST_F(GoodsCsvImportTest, PicturesVideosAndSkusComeBackWithTheirFiles) {
    SGoodsRecord goods = test::FullGoodsRecord(4);
    const int64_t rowId = store->InsertGoods(Stock()->GetId(), goods);
    Reload();
    const QString clientId = StoredGoods(rowId).ClientId;
    SPicUnit picture;
    picture.GoodsId = clientId;
    picture.PicClientId = QStringLiteral("PIC");
    picture.Name = QStringLiteral("00112233445566778899aabbccddeeff");
    picture.PicServerId = QStringLiteral("server-pic");
    // An uploaded state, with a server id and status 1. Neither is part of the written list, so
    // the imported unit has to come back with status 2, no server id and a client id of its own.
    picture.ImgStatus = 1;
    store->UpdateOrInsertPicUnit(picture);
    SSkuUnit sku;
    sku.GoodsId = clientId;
    sku.Price = 3.5;
    sku.Quantity = 2;
    sku.Properties = QStringLiteral("1:2;3:4");
    store->UpdateOrInsertSkuUnit(sku);
    const QString nick = test::TestNick();
    test::WriteBytes(GetGoodsPictureFile(nick, picture.Name), "picture bytes");
    ASSERT_TRUE(ExportAll(Stock(), CsvPath()));
    // The member's own file is gone: the import takes the one beside the CSV file.
    QFile::remove(GetGoodsPictureFile(nick, picture.Name));

    IGoodsGroup* target = NewGroup(QStringLiteral("带图"));
    SGoodsCsvJob job;
    ASSERT_TRUE(Import(target, CsvPath(), job));
    const std::vector<SGoodsRecord> read = GoodsOf(target);
    ASSERT_EQ(read.size(), 1u);
    std::vector<SPicUnit> pictures;
    target->GetPicUnits(read[0].ClientId, pictures);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].Name, picture.Name);
    EXPECT_EQ(pictures[0].ImgStatus, 2);
    EXPECT_TRUE(pictures[0].PicServerId.isEmpty());
    EXPECT_NE(pictures[0].PicClientId, picture.PicClientId);
    // The member's copy was deleted after the export, so these bytes can have come just from the
    // file beside the CSV file.
    EXPECT_EQ(test::ReadBytes(GetGoodsPictureFile(nick, picture.Name)), QByteArray("picture bytes"));
    std::vector<SSkuUnit> skus;
    target->GetSkuUnits(read[0].ClientId, skus);
    ASSERT_EQ(skus.size(), 1u);
    // Two pairs belong to one SKU. A reader that took each semicolon for the end of an entry would
    // fail here or at the count above.
    EXPECT_EQ(skus[0].Properties, sku.Properties);
    EXPECT_EQ(skus[0].Quantity, 2);
}

// Covers the second place where pictures are looked for, a folder named Images, with a capital
// letter that matters on file systems that tell letter case apart.
TEST_F(GoodsCsvImportTest, PicturesInAnImagesFolderOfAnyLetterCaseNextToTheFileAreFound) {
    SGoodsRecord goods = test::FullGoodsRecord(5);
    const int64_t rowId = store->InsertGoods(Stock()->GetId(), goods);
    Reload();
    SPicUnit picture;
    picture.GoodsId = StoredGoods(rowId).ClientId;
    picture.PicClientId = QStringLiteral("PIC");
    picture.Name = QStringLiteral("ffeeddccbbaa99887766554433221100");
    store->UpdateOrInsertPicUnit(picture);
    const QString nick = test::TestNick();
    test::WriteBytes(GetGoodsPictureFile(nick, picture.Name), "picture bytes");
    ASSERT_TRUE(ExportAll(Stock(), CsvPath()));
    QFile::remove(GetGoodsPictureFile(nick, picture.Name));
    // Written where letter case does not count: the pictures sit in "Images" beside the file.
    const QString side = goodscsv::CsvSideFolder(CsvPath());
    const QString images = QFileInfo(CsvPath()).path() + QStringLiteral("/Images/");
    // The side folder is renamed, not copied, so no folder is left under the name the export used.
    // An import that looked just there would find no picture, since the member's own copy is gone
    // too.
    ASSERT_TRUE(QDir().rename(side, images));

    IGoodsGroup* target = NewGroup(QStringLiteral("大写目录"));
    SGoodsCsvJob job;
    ASSERT_TRUE(Import(target, CsvPath(), job));
    const std::vector<SGoodsRecord> read = GoodsOf(target);
    ASSERT_EQ(read.size(), 1u);
    std::vector<SPicUnit> pictures;
    target->GetPicUnits(read[0].ClientId, pictures);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].Name, picture.Name);
    EXPECT_EQ(test::ReadBytes(GetGoodsPictureFile(nick, picture.Name)), QByteArray("picture bytes"));
}

// The file has no byte-order mark and uses commas in the title line and the rows alike. Its first
// goods has a comma inside a quoted title, and the line of commas and the empty line between the
// two goods must not count as rows, which is why two goods are expected.
TEST_F(GoodsCsvImportTest, AnAnsiCommaFileReadsTitlesWithCommasBlankLinesAndLongRows) {
    const QString longDescription = QString(12000, QChar(u'长'));  // 24,000 bytes in the code page
    const QString text = TitleLine(u',') + QStringLiteral("\r\n") +
                         Row({{kTitle, QStringLiteral("\"逗号,标题\"")}, {kPrice, QStringLiteral("8.5")}}, u',') +
                         QStringLiteral("\r\n,,,,\r\n\r\n") +
                         Row({{kTitle, QStringLiteral("\"长描述\"")},
                              {kDescription, u'"' + longDescription + u'"'},
                              {kNumberId, QStringLiteral("123")}},
                             u',') +
                         QStringLiteral("\r\n");
    // No padding is added to an ANSI file; the title line and the long description put this one
    // well above the least length an import takes.
    WriteAnsiFile(CsvPath(), text);
    IGoodsGroup* target = NewGroup(QStringLiteral("ansi"));
    SGoodsCsvJob job;
    ASSERT_TRUE(Import(target, CsvPath(), job));
    const std::vector<SGoodsRecord> read = GoodsOf(target);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Title, QStringLiteral("逗号,标题"));
    EXPECT_DOUBLE_EQ(read[0].Price, 8.5);
    EXPECT_EQ(read[1].Description, longDescription);
    // The last title is read like the others; a new goods still gets no marketplace ids.
    EXPECT_EQ(read[1].NumberId, 0);
    EXPECT_EQ(job.Imported, 2);
}

TEST_F(GoodsCsvImportTest, FilesThatDoubleQuotesOnlyInTitlesStillRead) {
    // The older writer's form: titles and descriptions double their quotes, other texts are written raw,
    // lists without quotes.
    const QString row = Row({{kTitle, QStringLiteral("\"旧\"\"式\"\"\"")},
                             {kCity, QStringLiteral("\"宁波\"")},
                             {kDescription, QStringLiteral("\"第一行\n第二行\"")},
                             {kProperties, QStringLiteral("20:1;21:2;")},
                             {kSkus, QStringLiteral("5.000000:1:X:1:2;")},
                             {kInputPropIds, QStringLiteral("\",20000\"")},
                             {kSellerCode, QStringLiteral("\"SC-1\"")}});
    // The description breaks in the middle, so this one row covers two lines of the file and has
    // to be joined again before it is split into fields.
    const std::vector<SGoodsRecord> read = ImportRows({row});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Title, QStringLiteral("旧\"式\""));
    EXPECT_EQ(read[0].City, QStringLiteral("宁波"));
    EXPECT_EQ(read[0].Description, QStringLiteral("第一行\n第二行"));
    // The field holds a comma before the id. The import leaves it out and stores the bare id.
    EXPECT_EQ(read[0].InputPropIds, QStringLiteral("20000"));
    EXPECT_EQ(read[0].SellerCode, QStringLiteral("SC-1"));
    // Two property pairs at eight bytes each.
    EXPECT_EQ(read[0].PropertiesBytes().size(), 16);
}

// The same three lists are imported once bare and once in quotes and must give the same units. The
// seller code stands in a column after them, so it also shows whether a list has pushed the later
// fields out of place.
TEST_F(GoodsCsvImportTest, ListColumnsReadTheSameBareOrQuoted) {
    const QString pictures = QStringLiteral("aa00:0:0:|http://img.zanvel.test/a.jpg;bb11:1:0:1627207:28320|;");
    const QString videos = QStringLiteral("31:cc22:http://v.zanvel.test/31.swf;");
    // This is one SKU with two property pairs, not two SKUs: 20509:28314 is too short to be an
    // entry of its own, so it belongs to the one before it.
    const QString skus = QStringLiteral("5.000000:2:X-1:1627207:28320;20509:28314;");
    // The picture files travel beside the file.
    QDir().mkpath(CsvSideFolder(CsvPath()));
    // Two of the files are the pictures of the first list, and cc22 is the preview that the video
    // names. All three begin with the GIF signature, so their content passes for a picture
    // whatever the file's ending.
    for (const char* name : {"aa00", "bb11", "cc22"})
        test::WriteBytes(CsvSideFolder(CsvPath()) + QString::fromLatin1(name) + QStringLiteral(".zvi"), "GIF89a");
    for (const bool quoted : {false, true}) {
        SCOPED_TRACE(quoted ? "quoted" : "bare");
        // The lists hold no quotes of their own, so quoting just wraps them and the text between
        // the quotes is the same in both rounds.
        const auto field = [&](const QString& list) { return quoted ? CsvQuotedField(list) : list; };
        WriteUnicodeFile(CsvPath(), TitleLine() + u'\n' +
                                        Row({{kTitle, QStringLiteral("\"列表\"")},
                                             {kPictures, field(pictures)},
                                             {kVideos, field(videos)},
                                             {kSkus, field(skus)},
                                             {kSellerCode, QStringLiteral("\"SC-9\"")}}) +
                                        u'\n');
        IGoodsGroup* target = NewGroup(quoted ? QStringLiteral("quoted") : QStringLiteral("bare"));
        SGoodsCsvJob job;
        ASSERT_TRUE(Import(target, CsvPath(), job));
        const std::vector<SGoodsRecord> read = GoodsOf(target);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].Title, QStringLiteral("列表"));
        EXPECT_EQ(read[0].SellerCode, QStringLiteral("SC-9"));  // the columns after the lists in their place
        std::vector<SPicUnit> storedPictures;
        target->GetPicUnits(read[0].ClientId, storedPictures);
        ASSERT_EQ(storedPictures.size(), 2u);
        // The test does not rely on the order the units are returned in. The two types differ, so
        // sorting by type makes index 0 the one with the address and index 1 the one with
        // properties.
        std::sort(storedPictures.begin(), storedPictures.end(),
                  [](const SPicUnit& a, const SPicUnit& b) { return a.Type < b.Type; });
        EXPECT_EQ(storedPictures[0].Url, QStringLiteral("http://img.zanvel.test/a.jpg"));
        EXPECT_EQ(storedPictures[0].Type, 0);
        EXPECT_EQ(storedPictures[1].Properties, QStringLiteral("1627207:28320"));
        EXPECT_EQ(storedPictures[1].Type, 1);
        std::vector<SVideoUnit> storedVideos;
        target->GetVideoUnits(read[0].ClientId, storedVideos);
        ASSERT_EQ(storedVideos.size(), 1u);
        EXPECT_EQ(storedVideos[0].VideoId, 31);
        EXPECT_EQ(storedVideos[0].VideoURL, QStringLiteral("http://v.zanvel.test/31.swf"));
        std::vector<SSkuUnit> storedSkus;
        target->GetSkuUnits(read[0].ClientId, storedSkus);
        ASSERT_EQ(storedSkus.size(), 1u);
        EXPECT_EQ(storedSkus[0].Outcode, QStringLiteral("X-1"));
        EXPECT_EQ(storedSkus[0].Properties, QStringLiteral("1627207:28320;20509:28314"));
        EXPECT_EQ(storedSkus[0].Quantity, 2);
    }
}

TEST_F(GoodsCsvImportTest, AnImportIntoAGroupWhoseListWasNeverReadCountsItsGoodsUpTheAncestors) {
    // Stock > 上衣 with two goods; the model has counted them but never read the group's list.
    const QString groupId = StoreGroup(Stock()->GetId(), QStringLiteral("上衣"));
    StoreGoods(groupId, {QStringLiteral("旧一"), QStringLiteral("旧二")});
    Reload();
    IGoodsGroup* target = Group(groupId);
    // Just the count is asked for here. Asking for records would read the group's list and destroy
    // the state that the test needs.
    ASSERT_EQ(target->GetGoodsCount(), 2);
    // Remembered before the import because the total covers the groups below Stock as well;
    // afterwards it has to have grown by exactly the three new goods.
    const int32_t stockTotal = Stock()->GetTotalGoodsCount();

    WriteUnicodeFile(CsvPath(), TitleLine() + u'\n' + Row({{kTitle, QStringLiteral("\"新一\"")}}) + u'\n' +
                                    Row({{kTitle, QStringLiteral("\"新二\"")}}) + u'\n' +
                                    Row({{kTitle, QStringLiteral("\"新三\"")}}) + u'\n');
    SGoodsCsvJob job;
    ASSERT_TRUE(Import(target, CsvPath(), job));
    EXPECT_EQ(job.Imported, 3);
    // Two goods that were there plus three imported. Counting the new ones alone would give 3, and
    // counting them on top of a list read after the import would give 8.
    EXPECT_EQ(target->GetGoodsCount(), 5);
    EXPECT_EQ(target->GetTotalGoodsCount(), 5);
    EXPECT_EQ(Stock()->GetTotalGoodsCount(), stockTotal + 3);
    // Positions 0 to 4 cover the old and the new goods together, so the list, when it is finally
    // read, must agree with the count.
    std::vector<int32_t> positions(5);
    std::iota(positions.begin(), positions.end(), 0);
    std::vector<SGoodsRecord> listed;
    target->GetGoodsRecords(positions, listed);
    EXPECT_EQ(listed.size(), 5u);
}

TEST_F(GoodsCsvImportTest, ColumnRulesOfTheImport) {
    // With both of these at 0, condition code 5 is stored as 1.
    // AConsumerProtectedShopReadsConditionFiveAsNew shows the other outcome.
    test::GoodsCsvTest::member->info.UserType = 0;
    test::GoodsCsvTest::member->info.Is_Service_W_Shop = 0;
    const QStringList rows = {
        // 0: group buy takes the group-buy price
        Row({{kTitle, QStringLiteral("\"团购\"")},
             {kAuctionType, QStringLiteral("\"E\"")},
             {kPrice, QStringLiteral("50")},
             {kBulkPrice, QStringLiteral("30.5")}}),
        // 1: the next row keeps its own price
        Row({{kTitle, QStringLiteral("\"普通\"")},
             {kAuctionType, QStringLiteral("\"b\"")},
             {kPrice, QStringLiteral("50")},
             {kBulkPrice, QStringLiteral("30.5")}}),
        // 2: approve status 5 reads 0, condition 5 reads second-hand for this member
        Row({{kTitle, QStringLiteral("\"状态\"")},
             {kApproveStatus, QStringLiteral("5")},
             {kStuffStatus, QStringLiteral("5")}}),
        // 3: -2 stays; condition 8 reads 2
        Row({{kTitle, QStringLiteral("\"仓库\"")},
             {kApproveStatus, QStringLiteral("-2")},
             {kStuffStatus, QStringLiteral("8")}}),
        // 4: a start time in the future lists at that time
        Row({{kTitle, QStringLiteral("\"定时\"")}, {kStartDate, QStringLiteral("\"2999-1-2 3:04\"")}}),
        // 5: a seller code longer than a seller may type is read whole, as the marketplace holds it
        Row({{kTitle, QStringLiteral("\"编码\"")}, {kSellerCode, u'"' + QString(40, QChar(u'c')) + u'"'}}),
        // 6: a quoted number reads 0
        Row({{kTitle, QStringLiteral("\"数字\"")}, {kQuantity, QStringLiteral("\"7\"")}}),
    };
    // The goods are returned in the order they were stored, which is the order of the rows, so the
    // numbers in the notes above are the indexes used below.
    const std::vector<SGoodsRecord> read = ImportRows(rows);
    ASSERT_EQ(read.size(), 7u);
    // Type E is stored as b, and its price comes from the group-buy column: 30.5 in place of 50.
    // The second row has the same two prices but type b, and keeps 50, so nothing of the first
    // row's choice may linger when the next one is read.
    EXPECT_EQ(read[0].AuctionType, QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(read[0].Price, 30.5);
    EXPECT_DOUBLE_EQ(read[1].Price, 50);
    EXPECT_EQ(read[2].ApproveStatus, 0);
    EXPECT_EQ(read[2].StuffStatus, 1);
    EXPECT_EQ(read[3].ApproveStatus, -2);
    EXPECT_EQ(read[3].StuffStatus, 2);
    // The time is completed first, from 2999-1-2 3:04 to 2999-01-02 03:04:00. Being in the future,
    // it also sets the approve status to -1010, although the row has no value in that column.
    EXPECT_EQ(read[4].StartDate, QStringLiteral("2999-01-02 03:04:00"));
    EXPECT_EQ(read[4].ApproveStatus, -1010);
    EXPECT_EQ(read[5].SellerCode, QString(40, QChar(u'c')));
    // Number columns are read from the raw field, and a leading quote is not part of a number, so
    // the 7 in quotes is lost and the result is 0.
    EXPECT_EQ(read[6].Quantity, 0);
}

TEST_F(GoodsCsvImportTest, AConsumerProtectedShopReadsConditionFiveAsNew) {
    // Setting 0x20 turns condition code 5 into 0, where a member with neither this nor a user type
    // set gets 1.
    test::GoodsCsvTest::member->info.Is_Service_W_Shop = 0x20;
    const std::vector<SGoodsRecord> read =
        ImportRows({Row({{kTitle, QStringLiteral("\"x\"")}, {kStuffStatus, QStringLiteral("5")}})});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].StuffStatus, 0);
}

TEST_F(GoodsCsvImportTest, AnEmptyTitleDoesNotShiftTheFieldsAfterIt) {
    QStringList titles = Titles();
    // The empty title takes position 2, and the data row below has a field for it as well. That
    // field must be skipped, not handed to the next column: the shop categories are read from
    // field 3, the condition from 4 and the province from 5.
    titles.insert(2, QString());  // an empty column between the category and the shop categories
    const QString title = titles.join(u'\t');
    QStringList fields;
    fields << QStringLiteral("\"空列\"") << QStringLiteral("123") << QStringLiteral("ignored")
           << QStringLiteral("\",5,\"") << QStringLiteral("3") << QStringLiteral("\"浙江\"");
    SGoodsCsvJob job;
    // The row ends after the province, so the columns that follow it simply keep their defaults.
    const std::vector<SGoodsRecord> read = ImportRows({fields.join(u'\t') + u'\t'}, job, title);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].CategoryId, 123);
    EXPECT_EQ(read[0].ShopCategoryIds, QStringLiteral(",5,"));
    EXPECT_EQ(read[0].StuffStatus, 3);
    EXPECT_EQ(read[0].Prov, QStringLiteral("浙江"));
}

TEST_F(GoodsCsvImportTest, TitlesOutOfOrderAndUnknownTitlesStopTheLaterColumns) {
    // The city before the province: the city is read; the province's turn has passed when the cursor
    // reaches it, so it and every title after it (the unknown one, the price) are not read.
    const QStringList all = Titles();
    // The title list counts from 0, so all[5] is the city, all[4] the province and all[7] the
    // price.
    const QString title = QStringList{all[0], all[5], all[4], QStringLiteral("未知"), all[7]}.join(u'\t');
    SGoodsCsvJob job;
    const std::vector<SGoodsRecord> read =
        ImportRows({QStringLiteral("\"乱序\"\t\"杭州\"\t\"浙江\"\tx\t9.5\t")}, job, title);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Title, QStringLiteral("乱序"));
    EXPECT_TRUE(read[0].Prov.isEmpty());
    EXPECT_EQ(read[0].City, QStringLiteral("杭州"));
    // The row does hold 9.5 for the price. A 0 here shows that the column was not read at all.
    EXPECT_DOUBLE_EQ(read[0].Price, 0);
}

TEST_F(GoodsCsvImportTest, ARowThatEndsEarlyKeepsTheDefaultsAfterIt) {
    // The row stops after its second field, without a separator behind it. The last field still
    // counts, so the category is 77, and the columns after it stay as they are in a new goods.
    const std::vector<SGoodsRecord> read = ImportRows({QStringLiteral("\"短\"\t77")});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].CategoryId, 77);
    EXPECT_EQ(read[0].Quantity, 0);
}

TEST_F(GoodsCsvImportTest, TooShortFilesAreRefused) {
    IGoodsGroup* target = NewGroup(QStringLiteral("短"));
    // Just the byte-order mark, written directly because WriteUnicodeFile would add line breaks
    // and lift the file above the least length.
    test::WriteBytes(CsvPath(), QByteArray("\xFF\xFE", 2));
    SGoodsCsvJob job;
    EXPECT_FALSE(Import(target, CsvPath(), job));
    // One character less than the catalogue's title line, in plain letters so that the number of
    // bytes equals the number of characters.
    WriteAnsiFile(CsvPath(), QString(GetMainLanguage()->Strings.CSVRowTitle.size() - 1, QChar(u'a')));
    SGoodsCsvJob again;
    EXPECT_FALSE(Import(target, CsvPath(), again));
    EXPECT_EQ(target->GetGoodsCount(), 0);
    SGoodsCsvJob missing;
    // A file that is not there fails as well, and here the job must also carry a text to show.
    EXPECT_FALSE(Import(target, folder + QStringLiteral("/none.csv"), missing));
    EXPECT_FALSE(missing.FailureText.isEmpty());
}

TEST_F(GoodsCsvImportTest, AFailingRowIsUndoneWholeAndCountedWhileTheOthersStay) {
    {
        // The store refuses one SKU: the goods row of that line was stored before it.
        sqlite3xx::SQLite3Database db = store->GetThreadConnection();
        // RAISE(ABORT) undoes just the statement that met it and leaves the transaction open. The
        // goods row stored before the SKU would therefore stay behind unless the import undid the
        // row as a whole.
        db.Exec(
            QStringLiteral("CREATE TRIGGER refuse_sku BEFORE INSERT ON SkuUnit WHEN NEW.Outcode = 'boom' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    const QStringList rows = {
        Row({{kTitle, QStringLiteral("\"好1\"")}}),
        Row({{kTitle, QStringLiteral("\"坏\"")}, {kSkus, QStringLiteral("\"1.000000:1:boom:1:2;\"")}}),
        Row({{kTitle, QStringLiteral("\"好2\"")}, {kSkus, QStringLiteral("\"1.000000:1:ok:1:2;\"")}}),
    };
    SGoodsCsvJob job;
    const std::vector<SGoodsRecord> read = ImportRows(rows, job);
    // The failing row stands between two others, so this shows that the row before it is not lost
    // with it and that the import goes on afterwards.
    EXPECT_EQ(job.Imported, 2);
    EXPECT_EQ(job.FailedRows, 1);
    // The row that failed is named with the store's reason, for the seller to read.
    ASSERT_EQ(job.NotStored.size(), 1);
    EXPECT_TRUE(job.NotStored[0].startsWith(QStringLiteral("坏 ("))) << job.NotStored[0].toStdString();
    EXPECT_TRUE(job.NotStored[0].endsWith(u')')) << job.NotStored[0].toStdString();
    // The entry has the form title, blank, reason in brackets. Being longer than the same form
    // with empty brackets means that a reason is really there.
    EXPECT_GT(job.NotStored[0].size(), QStringLiteral("坏 ()").size()) << "no reason given";
    EXPECT_FALSE(job.RolledBack);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Title, QStringLiteral("好1"));
    EXPECT_EQ(read[1].Title, QStringLiteral("好2"));
}

TEST_F(GoodsCsvImportTest, FailingRowsAnywhereAmongManyLeaveNothingOfThemselvesAndEveryOtherRowStaysOnce) {
    {
        sqlite3xx::SQLite3Database db = store->GetThreadConnection();
        db.Exec(
            QStringLiteral("CREATE TRIGGER refuse_any_sku BEFORE INSERT ON SkuUnit WHEN NEW.Outcode = 'boom' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    // Failures first, last, side by side and far apart, among rows stored together with the ones before
    // them; one row that stays names a picture the import refuses.
    const std::set<int> failing = {0, 1, 15, 16, 17, 63, 64, 100, 149};
    // Row 14 stands directly before the failing rows 15 to 17, so its work may be undone and done
    // again with theirs. The picture it is refused must still be listed once, not once for each
    // attempt.
    const int refusing = 14;
    QStringList rows;
    QStringList kept;
    for (int i = 0; i < 150; ++i) {
        const QString title = QStringLiteral("行%1").arg(i);
        std::map<int, QString> fields = {{kTitle, u'"' + title + u'"'}};
        // Each row has exactly one SKU. The ones that stay carry the row number in the outer id,
        // while the failing ones share the code that the trigger refuses.
        fields[kSkus] = failing.count(i) ? QStringLiteral("\"1.000000:1:boom:1:2;\"")
                                         : QStringLiteral("\"1.000000:1:ok%1:1:2;\"").arg(i);
        if (i == refusing)
            fields[kPictures] = QStringLiteral("\"../evil:0:0:|;\"");
        rows << Row(fields);
        if (!failing.count(i))
            kept << title;
    }
    SGoodsCsvJob job;
    const std::vector<SGoodsRecord> read = ImportRows(rows, job);
    EXPECT_FALSE(job.RolledBack);
    // Nine of the 150 rows fail, so 141 must be stored.
    EXPECT_EQ(job.Imported, kept.size());
    EXPECT_EQ(job.FailedRows, int(failing.size()));
    QStringList titles;
    for (const SGoodsRecord& goods : read) {
        titles << goods.Title;
        std::vector<SSkuUnit> skus;
        // Units are looked up by the goods' client id, so Stock can be asked although the goods
        // are in another group.
        Stock()->GetSkuUnits(goods.ClientId, skus);
        EXPECT_EQ(skus.size(), 1u) << goods.Title.toStdString();
    }
    // Comparing the whole list catches a row stored twice, a row missing and a change of order in
    // one check.
    EXPECT_EQ(titles, kept);
    // Counted over the whole table, because a SKU left behind by a failed row belongs to no goods
    // in the group and would not show up in the loop above.
    const int64_t skuRows =
        store->GetThreadConnection().Query(QStringLiteral("SELECT count(*) FROM SkuUnit")).FieldAt(0).AsInt64();
    EXPECT_EQ(skuRows, kept.size());
    EXPECT_EQ(job.RefusedPictures, QStringList{QStringLiteral("../evil")});
}

// When a row in a batch fails, the rows stored with it have to be stored once more. They must then
// give the same goods as on the first attempt, even where a value needed unquoting or came from
// several lines.
TEST_F(GoodsCsvImportTest, RowsStoredAgainAfterAFailureInTheirBatchReadAsTheyDidTheFirstTime) {
    {
        sqlite3xx::SQLite3Database db = store->GetThreadConnection();
        db.Exec(
            QStringLiteral("CREATE TRIGGER refuse_boom_sku BEFORE INSERT ON SkuUnit WHEN NEW.Outcode = 'boom' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    // A text over three lines with both line ends, a separator and a doubled quote: the row before the
    // failing one in its batch, read again from what the file gave.
    const QString description = QStringLiteral("第一行\r\n第二行\t\"引号\"\n第三行");
    // QString::replace changes the string it is called on, so it works on a copy; the original
    // description is still needed for the comparison at the end.
    const QString quoted = u'"' + QString(description).replace(u'"', QStringLiteral("\"\"")) + u'"';
    const QStringList titles = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    const QStringList skus = {QStringLiteral("\"1.000000:1:ok0:1:2;\""), QStringLiteral("\"1.000000:1:boom:1:2;\""),
                              QStringLiteral("\"1.000000:1:ok2:1:2;\"")};
    // The first round makes new goods in an ordinary group, the second updates goods that an
    // online group already holds. Both have to survive being stored again.
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "matched goods of an online group" : "new goods");
        std::vector<int64_t> matched;
        QStringList oldTitles;
        QStringList rows;
        QString titleLine = TitleLine();
        if (mirror) {
            oldTitles = {QStringLiteral("旧甲"), QStringLiteral("旧乙"), QStringLiteral("旧丙")};
            matched = StoreGoods(OnlineSelling()->GetId(), oldTitles);
            Reload();
            const QStringList all = Titles();
            // The column constants count from 1 and the list from 0, hence the minus 1. The server
            // id comes last, as a file for an online group needs it.
            titleLine =
                QStringList{all[kTitle - 1], all[kDescription - 1], all[kSkus - 1], all[kServerId - 1]}.join(u'\t');
        }
        for (int i = 0; i < 3; ++i) {
            const QString text = i == 0 ? quoted : QStringLiteral("\"描述%1\"").arg(i);
            // The call of arg with four texts fills all the places in a single pass, so nothing
            // inside a text already put in can be taken for a place to fill.
            if (mirror)
                rows << QStringLiteral("\"%1\"\t%2\t%3\t\"%4\"\t")
                            .arg(titles[i], text, skus[i], StoredGoods(matched[std::size_t(i)]).ServerId);
            else
                rows << Row({{kTitle, u'"' + titles[i] + u'"'}, {kDescription, text}, {kSkus, skus[i]}});
        }
        WriteUnicodeFile(CsvPath(), titleLine + u'\n' + rows.join(u'\n') + u'\n');
        IGoodsGroup* target = mirror ? static_cast<IGoodsGroup*>(OnlineSelling()) : NewGroup(QStringLiteral("重读"));
        SGoodsCsvJob job;
        ASSERT_TRUE(Import(target, CsvPath(), job)) << job.FailureText.toStdString();
        EXPECT_EQ(job.Imported, 2);
        EXPECT_EQ(job.FailedRows, 1);
        std::vector<SGoodsRecord> kept;
        if (mirror) {
            for (const int64_t rowId : matched)
                kept.push_back(StoredGoods(rowId));
            EXPECT_EQ(kept[1].Title, oldTitles[1]);  // the failed row left its goods as they were
            // Without the failed goods in the middle, both rounds leave the first and the third,
            // and the checks below serve for either.
            kept.erase(kept.begin() + 1);
        } else {
            kept = GoodsOf(target);
        }
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0].Title, titles[0]);
        EXPECT_TRUE(kept[0].Description == description) << kept[0].Description.toStdString();
        EXPECT_EQ(kept[1].Title, titles[2]);
        EXPECT_EQ(kept[1].Description, QStringLiteral("描述2"));
        for (std::size_t i = 0; i < kept.size(); ++i) {
            std::vector<SSkuUnit> stored;
            Stock()->GetSkuUnits(kept[i].ClientId, stored);
            // A SKU kept from the first attempt beside the one stored again would make this two.
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_EQ(stored[0].Outcode, i == 0 ? QStringLiteral("ok0") : QStringLiteral("ok2"));
        }
    }
}

TEST_F(GoodsCsvImportTest, AFailureThatEndsTheFilesTransactionUndoesTheWholeFileAndSaysSo) {
    {
        // SQLite ends the whole transaction on this row, as it does on a full disk.
        sqlite3xx::SQLite3Database db = store->GetThreadConnection();
        // Unlike ABORT, RAISE(ROLLBACK) ends the whole transaction, and the rows stored earlier in
        // it go as well. The import cannot count this as one failed row and carry on, because what
        // it had already stored is gone.
        db.Exec(
            QStringLiteral("CREATE TRIGGER lose_all BEFORE INSERT ON Goods WHEN NEW.Title = 'lose' "
                           "BEGIN SELECT RAISE(ROLLBACK, 'transaction lost'); END"));
    }
    const QStringList rows = {
        Row({{kTitle, QStringLiteral("\"before\"")}}),
        Row({{kTitle, QStringLiteral("\"lose\"")}}),
        Row({{kTitle, QStringLiteral("\"after\"")}}),
    };
    WriteUnicodeFile(CsvPath(), TitleLine() + u'\n' + rows.join(u'\n') + u'\n');
    IGoodsGroup* target = NewGroup(QStringLiteral("整体"));
    SGoodsCsvJob job;
    // The row named before had been stored when the transaction was lost, so the count of imported
    // goods has to go back to 0 and the call has to report failure.
    EXPECT_FALSE(Import(target, CsvPath(), job));
    EXPECT_TRUE(job.RolledBack);
    EXPECT_FALSE(job.FailureText.isEmpty());
    EXPECT_EQ(job.Imported, 0);
    EXPECT_TRUE(GoodsOf(target).empty());
    // The group's own count is checked beside the store, since the two are kept separately and
    // both must show that nothing was added.
    EXPECT_EQ(target->GetGoodsCount(), 0);
}

// Every page of the goods fails its checksum: the first row's write meets one, SQLite ends the file's
// transaction, and the import undoes the whole file and names the damaged store in its own words, which name
// the repair, instead of failing every row after it alike or giving the store's developer description.
TEST_F(GoodsCsvImportTest, AnImportThatMeetsADamagedPageUndoesTheFileAndNamesTheDamagedStore) {
    // Thirty goods with descriptions of several hundred characters give the Goods table real
    // content to damage.
    for (int i = 0; i < 30; ++i) {
        SGoodsRecord goods = Goods(QStringLiteral("已有宝贝%1").arg(i));
        goods.Description = QStringLiteral("<p>描述</p>").repeated(40);
        store->InsertGoods(Stock()->GetId(), goods);
    }
    // Made while the store is still sound. Just the id is kept, because the group object does not
    // outlive the manager that is reset below.
    const QString groupId = NewGroup(QStringLiteral("损坏"))->GetId();
    // The list of leaf pages and the page size are read through the open store, so this has to
    // come before it is closed.
    const std::vector<int64_t> leaves = test::StorePagesOf(*store, QStringLiteral("Goods"), QStringLiteral("leaf"));
    ASSERT_FALSE(leaves.empty());
    const int64_t pageSize = test::StorePageBytes(*store);
    ClearQueryGoodsGroups();
    // The manager and the member both use the store, so they go first. The store has to be closed
    // before its file is altered, or pages still held in memory could hide the damage.
    manager.reset();
    member.reset();
    store.reset();
    for (const int64_t leaf : leaves)
        test::FlipBitInStorePage(leaf, pageSize);
    store = test::OpenStore();
    member = std::make_unique<test::LoggedInWorkspaceMember>(store.get());
    manager = std::make_unique<CGoodsGroupMgr>(*store, member.get());
    Reload();
    // The old pointer went with the old manager; the group is found again by its id.
    IGoodsGroup* target = Group(groupId);
    ASSERT_NE(target, nullptr);

    const QStringList rows = {
        Row({{kTitle, QStringLiteral("\"新1\"")}}),
        Row({{kTitle, QStringLiteral("\"新2\"")}}),
        Row({{kTitle, QStringLiteral("\"新3\"")}}),
    };
    WriteUnicodeFile(CsvPath(), TitleLine() + u'\n' + rows.join(u'\n') + u'\n');
    // Taken after the store was opened and loaded again, so that any difference found later would
    // come from the import.
    const QByteArray fileBefore = test::ReadBytes(test::StoreFilePath());
    SGoodsCsvJob job;
    EXPECT_FALSE(Import(target, CsvPath(), job));
    EXPECT_TRUE(job.RolledBack);
    EXPECT_EQ(job.FailureText, QString::fromUtf16(kDamagedStoreText));
    EXPECT_EQ(job.Imported, 0);
    // The import has to stop at the first row that meets the damage. Treating it as an ordinary
    // failed row would give three failures, one for each line.
    EXPECT_EQ(job.FailedRows, 0) << "the rows after the damage failed alike";
    // The rollback must leave the store's file exactly as it was, byte for byte.
    EXPECT_EQ(test::ReadBytes(test::StoreFilePath()), fileBefore);
}

TEST_F(GoodsCsvImportTest, PictureNamesThatNameAnotherPlaceAreRefused) {
    const QString nick = test::TestNick();
    // A file the name would reach from the side folder, and the place it would be copied to.
    test::WriteBytes(folder + QStringLiteral("/evil.zvi"), "evil");
    // The path that the name would lead to when the file is copied in. Nothing may be there
    // afterwards.
    const QString outside = GetGoodsPictureFile(nick, QStringLiteral("../evil"));
    const QStringList rows = {
        Row({{kTitle, QStringLiteral("\"图\"")}, {kPictures, QStringLiteral("\"../evil:0:0:|;good:0:1:|;\"")}})};
    QDir().mkpath(folder + QStringLiteral("/goods"));
    // The side folder of goods.csv is the folder goods, so ../evil would lead to the evil.zvi
    // written above. That file exists, which means the refusal has to come from the name and not
    // from a missing file.
    test::WriteBytes(folder + QStringLiteral("/goods/good.zvi"), "good");
    SGoodsCsvJob job;
    const std::vector<SGoodsRecord> read = ImportRows(rows, job);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(job.RefusedPictures, QStringList{QStringLiteral("../evil")});
    std::vector<SPicUnit> pictures;
    Stock()->GetPicUnits(read[0].ClientId, pictures);
    // The refused entry does not take the goods or its other picture with it.
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].Name, QStringLiteral("good"));
}

TEST_F(GoodsCsvImportTest, TheOldLayoutTakesOnlyPictureFilesFromLocalPaths) {
    // The eight bytes of the PNG signature and four more. The length is given because the array is
    // built from raw bytes.
    const QByteArray png("\x89PNG\r\n\x1A\n0000", 12);
    test::WriteBytes(folder + QStringLiteral("/photo.png"), png);
    // The ending says picture but the content does not, and the content is what has to decide.
    test::WriteBytes(folder + QStringLiteral("/secret.png"), "not a picture");
    const QStringList rows = {
        Row({{kTitle, QStringLiteral("\"旧图\"")},
             {kFundraAgree, QStringLiteral("1")},
             {kOldPicture, u'"' + folder + QStringLiteral("/photo.png\"")},
             {kSkus, QStringLiteral("\"1.000000:1::1:2;\"")}}),
        Row({{kTitle, QStringLiteral("\"假图\"")},
             {kFundraAgree, QStringLiteral("1")},
             {kOldPicture, u'"' + folder + QStringLiteral("/secret.png\"")}}),
    };
    SGoodsCsvJob job;
    const std::vector<SGoodsRecord> read = ImportRows(rows, job);
    ASSERT_EQ(read.size(), 2u);
    std::vector<SPicUnit> pictures;
    Stock()->GetPicUnits(read[0].ClientId, pictures);
    ASSERT_EQ(pictures.size(), 1u);
    // The old layout gives a path and no picture name, so the stored name is the MD5 of the file's
    // content.
    const QString md5 = GetFileMD5(folder + QStringLiteral("/photo.png"));
    EXPECT_EQ(pictures[0].Name, md5);
    EXPECT_EQ(test::ReadBytes(GetGoodsPictureFile(test::TestNick(), md5)), png);
    // The old layout stores no SKUs.
    std::vector<SSkuUnit> skus;
    // The first row does hold a SKU list, so an empty result shows that it was passed over and not
    // merely absent.
    Stock()->GetSkuUnits(read[0].ClientId, skus);
    EXPECT_TRUE(skus.empty());
    pictures.clear();
    Stock()->GetPicUnits(read[1].ClientId, pictures);
    EXPECT_TRUE(pictures.empty());
    // The file is reported by the full path that stood in the row, and the goods itself is still
    // stored, just without a picture.
    EXPECT_EQ(job.RefusedPictures, QStringList{folder + QStringLiteral("/secret.png")});
}

// A picture file that cannot be copied into the member's folder (a folder stands at its name) is named with
// the files and the reason, and the goods gets no picture pointing at no file: from the folder beside the
// CSV file, and from an old layout's local path.
TEST_F(GoodsCsvImportTest, APictureThatCannotBeCopiedInIsNamedWithTheReasonNeverTakenForCopied) {
    const QString nick = test::TestNick();
    SGoodsRecord goods = test::FullGoodsRecord(6);
    const int64_t rowId = store->InsertGoods(Stock()->GetId(), goods);
    Reload();
    SPicUnit picture;
    picture.GoodsId = StoredGoods(rowId).ClientId;
    picture.PicClientId = QStringLiteral("PIC");
    picture.Name = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    store->UpdateOrInsertPicUnit(picture);
    test::WriteBytes(GetGoodsPictureFile(nick, picture.Name), "picture bytes");
    ASSERT_TRUE(ExportAll(Stock(), CsvPath()));
    const QByteArray png("\x89PNG\r\n\x1A\n0001", 12);
    test::WriteBytes(folder + QStringLiteral("/photo.png"), png);
    const QString oldName = GetFileMD5(folder + QStringLiteral("/photo.png"));

    // This has to follow the export, which still needs the member's real file. The file is removed
    // first because a folder cannot be made where a file stands; with the folder in place, the
    // later copy to that name must fail.
    for (const QString& name : {picture.Name, oldName}) {
        const QString target = GetGoodsPictureFile(nick, name);
        QFile::remove(target);
        ASSERT_TRUE(QDir().mkpath(target));
    }
    IGoodsGroup* target = NewGroup(QStringLiteral("复制不了"));
    SGoodsCsvJob job;
    ASSERT_TRUE(Import(target, CsvPath(), job));
    const std::vector<SGoodsRecord> read = GoodsOf(target);
    ASSERT_EQ(read.size(), 1u);
    std::vector<SPicUnit> pictures;
    target->GetPicUnits(read[0].ClientId, pictures);
    // The goods may have no pictures at all here; what counts is that none of them carries the
    // name of the file that could not be copied.
    for (const SPicUnit& unit : pictures)
        EXPECT_NE(unit.Name, picture.Name) << "a picture names a file that was never copied";
    ASSERT_EQ(job.RefusedPictures.size(), 1);
    // Paths are shown in the platform's own form, so the expected path is converted before it is
    // looked for in the entry.
    EXPECT_TRUE(job.RefusedPictures[0].contains(QDir::toNativeSeparators(GetGoodsPictureFile(nick, picture.Name))))
        << job.RefusedPictures[0].toStdString();

    // The second half takes the way of the old layout, with a job of its own so that the two lists
    // of refused pictures stay apart.
    SGoodsCsvJob oldJob;
    const std::vector<SGoodsRecord> oldRead =
        ImportRows({Row({{kTitle, QStringLiteral("\"旧图\"")},
                         {kFundraAgree, QStringLiteral("1")},
                         {kOldPicture, u'"' + folder + QStringLiteral("/photo.png\"")}})},
                   oldJob);
    ASSERT_EQ(oldRead.size(), 1u);
    pictures.clear();
    Stock()->GetPicUnits(oldRead[0].ClientId, pictures);
    EXPECT_TRUE(pictures.empty());
    ASSERT_EQ(oldJob.RefusedPictures.size(), 1);
    EXPECT_TRUE(oldJob.RefusedPictures[0].contains(QDir::toNativeSeparators(GetGoodsPictureFile(nick, oldName))))
        << oldJob.RefusedPictures[0].toStdString();
    // This entry has to name the source file as well as the target checked above.
    EXPECT_TRUE(oldJob.RefusedPictures[0].contains(QDir::toNativeSeparators(folder + QStringLiteral("/photo.png"))));
}

// An import into an online group updates goods found by the server id and adds none. Values the
// file does not give must stay as they are, so the state before is kept for comparison.
TEST_F(GoodsCsvImportTest, MirrorImportsUpdateTheMatchedGoodsAndKeepTheirNumericIds) {
    const std::vector<int64_t> rowIds =
        StoreGoods(OnlineSelling()->GetId(), {QStringLiteral("在售A"), QStringLiteral("在售B")});
    Reload();
    const SGoodsRecord before = StoredGoods(rowIds[0]);
    SPicUnit old;
    old.GoodsId = before.ClientId;
    old.PicClientId = QStringLiteral("OLD");
    old.Name = QStringLiteral("oldpic");
    old.PicServerId = QStringLiteral("srv");
    // Status 1 with a server id stands for a picture in place before the import, so the test can
    // tell being marked deleted from being removed.
    old.ImgStatus = 1;
    store->UpdateOrInsertPicUnit(old);
    const QStringList all = Titles();
    // Title, price, pictures and, last, the server id by which the goods are matched.
    const QString title = QStringList{all[0], all[7], all[36], all[44]}.join(u'\t');
    const QStringList rows = {
        QStringLiteral("\"新标题\"\t66.000000\t\"\"\t\"%1\"\t").arg(before.ServerId),
        QStringLiteral("\"未知\"\t1\t\"\"\t\"S-nobody\"\t"),
        QStringLiteral("\"零\"\t1\t\"\"\t\"0\"\t"),
    };
    WriteUnicodeFile(CsvPath(), title + u'\n' + rows.join(u'\n') + u'\n');
    SGoodsCsvJob job;
    ASSERT_TRUE(Import(OnlineSelling(), CsvPath(), job));
    // Just the first row matches. The unknown id and the id 0 find no goods, and such rows are
    // neither stored as new goods nor counted as imported.
    EXPECT_EQ(job.Imported, 1);
    const SGoodsRecord after = StoredGoods(rowIds[0]);
    EXPECT_EQ(after.Title, QStringLiteral("新标题"));
    EXPECT_DOUBLE_EQ(after.Price, 66);
    EXPECT_EQ(after.ClientId, before.ClientId);
    EXPECT_EQ(after.ServerId, before.ServerId);
    EXPECT_EQ(after.NumberId, before.NumberId);
    EXPECT_EQ(after.Quantity, before.Quantity);  // not in the file
    EXPECT_EQ(StoredGoods(rowIds[1]).Title, QStringLiteral("在售B"));
    EXPECT_EQ(OnlineSelling()->GetGoodsCount(), 2);
    // The empty picture column marks the goods' pictures deleted.
    std::vector<SPicUnit> pictures;
    Stock()->GetPicUnits(before.ClientId, pictures);
    ASSERT_EQ(pictures.size(), 1u);
    // The unit is still in the store with status 3. PicturesToCsv leaves units in this state out
    // of an export.
    EXPECT_EQ(pictures[0].ImgStatus, 3);
}

TEST_F(GoodsCsvImportTest, AMirrorRowWhoseUndoOutgrowsTheMemoryLimitIsStoredLikeAnyOther) {
    // The file names one goods twice with a long description: the second row rewrites every page the first
    // wrote in this file's transaction, so its savepoint's undo (well over a MiB) goes on in a file.
    const std::vector<int64_t> rowIds = StoreGoods(OnlineSelling()->GetId(), {QStringLiteral("在售")});
    Reload();
    const QString serverId = StoredGoods(rowIds[0]).ServerId;
    const QStringList all = Titles();
    const QString title = QStringList{all[0], all[25], all[44]}.join(u'\t');
    // Stored as UTF-16 this comes to 1.4 million bytes for each description.
    const int length = 700 * 1000;  // characters: twice as many bytes in the store
    const QString first = QStringLiteral("<p>%1</p>").arg(QString(length, QChar(u'甲')));
    const QString second = QStringLiteral("<p>%1</p>").arg(QString(length, QChar(u'乙')));
    const QStringList rows = {
        QStringLiteral("\"第一次\"\t\"%1\"\t\"%2\"\t").arg(first, serverId),
        QStringLiteral("\"第二次\"\t\"%1\"\t\"%2\"\t").arg(second, serverId),
    };
    WriteUnicodeFile(CsvPath(), title + u'\n' + rows.join(u'\n') + u'\n');
    SGoodsCsvJob job;
    ASSERT_TRUE(Import(OnlineSelling(), CsvPath(), job)) << job.FailureText.toStdString();
    // The count is of rows, not of goods: both rows name the same goods, so two are imported and
    // the group still has one.
    EXPECT_EQ(job.Imported, 2);
    EXPECT_EQ(job.FailedRows, 0);
    const SGoodsRecord after = StoredGoods(rowIds[0]);
    EXPECT_EQ(after.Title, QStringLiteral("第二次"));
    // Compared inside EXPECT_TRUE, so a failure does not print two texts of 700,000 characters.
    // The second row has to win, as it is the later one.
    EXPECT_TRUE(after.Description == second);
}

TEST_F(GoodsCsvImportTest, AMirrorGroupTakesNoFileWithoutAnIdColumnLast) {
    StoreGoods(OnlineSelling()->GetId(), {QStringLiteral("在售")});
    Reload();
    IGoodsGroup* warehouse = Builtin(goodsgroup::kOnlineStorageGroup);
    const QStringList all = Titles();
    // The title line has a title and a price but no id, so no row can be matched to goods in an
    // online group.
    WriteUnicodeFile(CsvPath(), QStringList{all[0], all[7]}.join(u'\t') + QStringLiteral("\n\"x\"\t1\t\n"));
    SGoodsCsvJob job;
    // The call succeeds although nothing is stored. A caller has to look at the number imported to
    // tell this from a file that was taken.
    EXPECT_TRUE(Import(warehouse, CsvPath(), job));
    EXPECT_EQ(job.Imported, 0);
    EXPECT_EQ(warehouse->GetGoodsCount(), 0);
}

TEST_F(GoodsCsvImportTest, ACancelSeenBetweenRowsKeepsWhatWasStored) {
    SGoodsCsvJob job;
    // The flag is set before the call, so this covers a job that is cancelled before its first
    // row.
    job.Cancel = true;
    const std::vector<SGoodsRecord> read = ImportRows({Row({{kTitle, QStringLiteral("\"a\"")}})}, job);
    // A cancelled job does not start.
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(job.Imported, 0);
}

}  // namespace

namespace {

// A goods whose SKUs the file cannot hold as they are (an outer id with ':') is left out of the export and
// named; a row whose SKU list reads otherwise than it is written fails, named, and is not stored.
TEST_F(GoodsCsvImportTest, SkusTheFileCannotHoldAreNamedNeverReadOtherwise) {
    std::vector<SGoodsRecord> sources{test::FullGoodsRecord(0), test::FullGoodsRecord(1)};
    sources[0].Title = QStringLiteral("编码带冒号");
    sources[1].Title = QStringLiteral("普通");
    for (SGoodsRecord& goods : sources)
        store->InsertGoods(Stock()->GetId(), goods);
    SSkuUnit sku;
    sku.Price = 39;
    sku.Quantity = 10;
    sku.Properties = QStringLiteral("1627207:28326");
    sku.Outcode = QStringLiteral("R:1");
    // The client id is read after the insert, and the same SKU record is used for both goods with
    // just its outer id and owner changed.
    sku.GoodsId = sources[0].ClientId;
    store->ReplaceSkuUnits(sources[0].ClientId, {sku});
    sku.Outcode = QStringLiteral("R-1");
    sku.GoodsId = sources[1].ClientId;
    store->ReplaceSkuUnits(sources[1].ClientId, {sku});
    Reload();
    SGoodsCsvJob exported;
    ASSERT_TRUE(ExportAll(Stock(), CsvPath(), &exported));
    // The goods with R:1 is left out whole, not written without its SKU, and the entry names its
    // title, the outer id and the character that does not fit.
    EXPECT_EQ(exported.Exported, 1);
    EXPECT_EQ(exported.NotWritten, QStringList{QStringLiteral("编码带冒号：SKU 商家编码“R:1”含有“:”")});

    SGoodsCsvJob job;
    // Split at its colons, the first list would give R as the outer id and take the 1 after it for
    // the start of the property pairs. The second list differs just in having R-1, which shows
    // that the colon alone makes the row fail.
    const std::vector<SGoodsRecord> read = ImportRows(
        {Row({{kTitle, QStringLiteral("\"移位\"")}, {kSkus, QStringLiteral("39.000000:10:R:1:1627207:28326;")}}),
         Row({{kTitle, QStringLiteral("\"完整\"")}, {kSkus, QStringLiteral("39.000000:10:R-1:1627207:28326;")}})},
        job);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Title, QStringLiteral("完整"));
    EXPECT_EQ(job.Imported, 1);
    EXPECT_EQ(job.FailedRows, 1);
    // A misread row counts among the failed ones and is also listed here by its title.
    ASSERT_EQ(job.Misread.size(), 1);
    EXPECT_TRUE(job.Misread[0].contains(QStringLiteral("移位"))) << job.Misread[0].toStdString();
}

// The filters every import applies (control characters up to code 20 but tab and line breaks, shop
// categories the member does not have, blanks around an input property's text) change values without
// failing the row: each goods they changed is listed with the column and what they left out, and no other.
TEST_F(GoodsCsvImportTest, EveryValueTheFiltersChangeIsListedWithWhatTheyLeftOut) {
    // These two ids are the categories the member has. Any other id in the file, such as 601, has
    // to be filtered out.
    for (const int64_t id : {502, 503}) {
        ShopCategoryRecord category;
        category.Id = id;
        category.Name = QStringLiteral("本店分类");
        store->InsertShopCategory(category);
    }
    // Loaded after the inserts, so that it knows both categories.
    CShopCategories categories(*store);
    categories.Load();
    using EFilter = SCsvFilteredValue::EFilter;
    struct SCase {
        const char* name;
        std::map<int, QString> fields;  // the title is the case's name unless given
        int column;                     // 0: nothing filtered
        EFilter filter;
        QString dropped;
        QString shown;  // a part of the line the seller reads
    };
    // Each of the first five rows sets off one filter in one column, and the last sets off none.
    // In the category row 503 and 502 stay and 601 goes; in the blanks row two blanks before and
    // two after the text make the four that are reported.
    const SCase cases[] = {
        {"标题里的控制字符",
         {{kTitle, QStringLiteral("\"标题\x01甲\x08乙\x15\"")}},
         kTitle,
         EFilter::ControlCharacters,
         QStringLiteral("\x01\x08"),
         QStringLiteral("控制字符 U+0001 U+0008")},
        {"描述里的竖向制表与换页",
         {{kDescription, QStringLiteral("\"<p>a\x0B"
                                        "b\x0C"
                                        "c</p>\"")}},
         kDescription,
         EFilter::ControlCharacters,
         QStringLiteral("\x0B\x0C"),
         QStringLiteral("U+000B U+000C")},
        {"商家编码里的 U+0014",
         {{kSellerCode, QStringLiteral("\"Q\x14-1\"")}},
         kSellerCode,
         EFilter::ControlCharacters,
         QStringLiteral("\x14"),
         QStringLiteral("U+0014")},
        {"本店没有的分类",
         {{kShopCategoryIds, QStringLiteral("\",503,502,601,\"")}},
         kShopCategoryIds,
         EFilter::ShopCategories,
         QStringLiteral("601"),
         QStringLiteral("本店没有的店铺分类 601")},
        {"属性值首尾的空白",
         {{kInputPropStr, QStringLiteral("\"  自有品牌  \"")}},
         kInputPropStr,
         EFilter::Blanks,
         QStringLiteral("    "),
         QStringLiteral("首尾的空白（4 个字符）")},
        {"制表换行回车照旧",
         {{kDescription, QStringLiteral("\"a\tb\r\nc\"")}, {kShopCategoryIds, QStringLiteral("\",502,\"")}},
         0,
         EFilter::ControlCharacters,
         QString(),
         QString()},
    };
    QStringList rows;
    for (const SCase& c : cases) {
        std::map<int, QString> fields = c.fields;
        // The call of emplace leaves an existing key alone, so the case that brings its own title
        // keeps it and the others get their name as title.
        fields.emplace(kTitle, u'"' + QString::fromUtf8(c.name) + u'"');
        rows << Row(fields);
    }
    WriteUnicodeFile(CsvPath(), TitleLine() + u'\n' + rows.join(u'\n') + u'\n');
    SGoodsCsvJob job;
    job.Mode = SGoodsCsvJob::kImport;
    job.Group = NewGroup(QStringLiteral("导入"));
    job.FilePath = CsvPath();
    SetJobMember(job, member.get());
    // Set after SetJobMember, so nothing that call fills in can replace it.
    job.ShopCategories = &categories;
    ASSERT_TRUE(ImportGoodsCsv(job));
    EXPECT_EQ(job.Imported, int(std::size(cases)));
    EXPECT_EQ(job.FailedRows, 0);
    // One entry for each goods that was changed: six rows, less the one whose tab and line breaks
    // are allowed to stay.
    EXPECT_EQ(job.Filtered.size(), std::size(cases) - 1);
    const std::vector<SGoodsRecord> stored = GoodsOf(job.Group);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The list names goods by the title as it is stored. In the first case 0x01 and 0x08 are
        // gone from it, while 0x15 lies above the limit and remains.
        const QString title = c.column == kTitle ? QStringLiteral("标题甲乙\x15") : QString::fromUtf8(c.name);
        EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const SGoodsRecord& g) { return g.Title == title; }));
        const auto listed = std::find_if(job.Filtered.begin(), job.Filtered.end(),
                                         [&](const SCsvFilteredGoods& g) { return g.Title == title; });
        // The goods that nothing was filtered from must not be listed, and the round ends here
        // because there is no entry to look into.
        if (c.column == 0) {
            EXPECT_EQ(listed, job.Filtered.end());
            continue;
        }
        ASSERT_NE(listed, job.Filtered.end());
        // A single value for each goods also shows that no other column is reported by mistake.
        ASSERT_EQ(listed->Values.size(), 1u);
        EXPECT_EQ(listed->Values[0].Column, c.column);
        EXPECT_EQ(listed->Values[0].Filter, c.filter);
        EXPECT_EQ(listed->Values[0].Dropped, c.dropped);
        const QString line = FilteredGoodsText(*listed);
        EXPECT_TRUE(line.startsWith(title + QStringLiteral("："))) << line.toStdString();
        // ColumnTitleKey gives a pointer to a member of the string table, so the expected column
        // name comes from the same catalogue as the titles of the file.
        EXPECT_TRUE(line.contains(GetMainLanguage()->Strings.*ColumnTitleKey(c.column))) << line.toStdString();
        EXPECT_TRUE(line.contains(c.shown)) << line.toStdString();
    }
}

}  // namespace
