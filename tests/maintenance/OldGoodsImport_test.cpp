// The member data import (merge and replace) with the real old-goods copy behind it, as the program
// installs it: old files of each layout with their pictures in an "images" folder of any letter case.

#include "OldGoodsFixture.h"

#include "maintenance/DBInOutRules.h"
#include "maintenance/ImportUserDBWork.h"

#include <QFile>

namespace {

struct SOldGoodsImportCase {
    const char* name;
    int32_t mode;          // kUserDataMerge or kUserDataReplace
    QString schema;        // the old file, without goods
    QString goods;         // its goods and their picture rows
    QStringList pictures;  // the picture files beside it (name and content alike)
    QString folderName;    // how the file's system wrote "images"
    int64_t pictureRows;   // picture and video rows the store holds after the import
};

std::vector<SOldGoodsImportCase> OldGoodsImportCases() {
    const QString v4Pictures = QStringLiteral(
        "INSERT INTO PicUnit VALUES ('G1', 'ps1', 'pc1', 0, 0, '', 'aaaa1111aaaa1111aaaa1111aaaa1111', '', 1);"
        "INSERT INTO VideoUnit VALUES ('G1', 7000000001, 'vc1', 6000000001, 'http://v/1',"
        " 'bbbb2222bbbb2222bbbb2222bbbb2222', 1);");
    const QString v1Goods = QStringLiteral(
        "INSERT INTO Goods (ClientId, Title, AuctionType, PictureURL) VALUES ('C1', '旧宝贝 1', 'b', 'p1');");
    return {
        {"OldestLayoutMerged",
         kUserDataMerge,
         test::OldV1Schema(),
         v1Goods,
         {QStringLiteral("C1")},
         QStringLiteral("images"),
         1},
        {"OldestLayoutReplacedFromImages",
         kUserDataReplace,
         test::OldV1Schema(QStringLiteral("1.0")),
         v1Goods,
         {QStringLiteral("C1"), QStringLiteral("p1")},
         QStringLiteral("Images"),
         2},
        {"SecondLayoutMergedFromUpperCase",
         kUserDataMerge,
         test::OldV1Schema(QStringLiteral("2.0")),
         v1Goods,
         {QStringLiteral("p1")},
         QStringLiteral("IMAGES"),
         1},
        {"SecondLayoutReplaced",
         kUserDataReplace,
         test::OldV1Schema(QStringLiteral("2.0")),
         v1Goods,
         {QStringLiteral("p1")},
         QStringLiteral("images"),
         1},
        {"FourthLayoutMergedFromImages",
         kUserDataMerge,
         test::OldV4Schema(QStringLiteral("4.9"), QStringLiteral("另一个卖家")),
         test::OldV4Goods(1, QStringLiteral("OLDGROUP")) + v4Pictures,
         {QStringLiteral("aaaa1111aaaa1111aaaa1111aaaa1111"), QStringLiteral("bbbb2222bbbb2222bbbb2222bbbb2222")},
         QStringLiteral("Images"),
         2},
        {"FourthLayoutReplaced",
         kUserDataReplace,
         test::OldV4Schema(QStringLiteral("5.2"), test::TestNick()),
         test::OldV4Goods(1, QStringLiteral("OLDGROUP")) + v4Pictures,
         {QStringLiteral("aaaa1111aaaa1111aaaa1111aaaa1111"), QStringLiteral("bbbb2222bbbb2222bbbb2222bbbb2222")},
         QStringLiteral("images"),
         2},
    };
}

class OldGoodsImport : public test::OldGoodsTest, public testing::WithParamInterface<SOldGoodsImportCase> {
protected:
    void SetUp() override {
        OldGoodsTest::SetUp();
        // What the application installs: the data dialog's import runs the old-goods copy.
        InstallOldGoodsImporter([](CUserDB& store, const QString& oldFilePath, const QString& groupId,
                                   const QString& memberName, SUserDataImportInfo& progress, int32_t mode) {
            return MigrateFromOldDB(store, oldFilePath, groupId, memberName, progress, mode);
        });
    }
    void TearDown() override {
        InstallOldGoodsImporter(nullptr);
        OldGoodsTest::TearDown();
    }
};

TEST_P(OldGoodsImport, BringsTheGoodsAndTheirPicturesIntoTheMembersPictureFolder) {
    const SOldGoodsImportCase& item = GetParam();
    const QString path = OldPath();
    test::WriteOldDb(path, item.schema + item.goods);
    for (const QString& picture : item.pictures)
        test::WriteOldPicture(path, picture, picture.toUtf8(), item.folderName);

    SUserDataJob job;
    job.mode = item.mode;
    job.chosenPath = path;
    job.pictureFolder = ImagesFolder();
    job.memberName = test::TestNick();
    job.groupId = GetDatabaseCfg()->GoodsGroupSqls.StockGroupId;
    job.store = &Store();
    SUserDataImportInfo progress;
    ASSERT_TRUE(RunUserDataWork(job, progress)) << progress.ResultText().toStdString();
    EXPECT_EQ(progress.GoodsStored.load(), 1);

    sqlite3xx::SQLite3Database db = Store().GetThreadConnection();
    EXPECT_EQ(test::StoredTitles(db), QStringList{QStringLiteral("旧宝贝 1")});
    QStringList names;
    for (const QString& sql :
         {QStringLiteral("SELECT Name FROM PicUnit"), QStringLiteral("SELECT VideoPreviewName FROM VideoUnit")}) {
        for (sqlite3xx::SQLite3Statement rows = db.Query(sql); !rows.IsEof(); rows.NextRow())
            names << rows.FieldAt(0).AsString();
    }
    EXPECT_EQ(names.size(), item.pictureRows);
    // Every row names a file of the member's picture folder, with the content of its old picture.
    QStringList contents;
    for (const QString& name : names) {
        QFile file(ImagesFolder() + name + QStringLiteral(".zvi"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        contents << QString::fromUtf8(file.readAll());
    }
    contents.sort();
    QStringList expected = item.pictures;
    expected.sort();
    EXPECT_EQ(contents, expected);
}

INSTANTIATE_TEST_SUITE_P(OldGoodsImport, OldGoodsImport, testing::ValuesIn(OldGoodsImportCases()),
                         [](const testing::TestParamInfo<SOldGoodsImportCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
