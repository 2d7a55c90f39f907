#pragma once
// Old goods databases of each layout family, written in a test with SQL (under the page transform the
// stores read with), their picture folders, and a logged-in member whose goods store receives them.

#include "common/FileUtils.h"
#include "database/DatabaseCfg.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "maintenance/OldGoodsMigration.h"
#include "support/TestRoot.h"
#include "tests/app/UserCenterFixture.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace test {

// Tables of the 4.x layout: the goods with their groups, pictures, videos, SKUs, user and version.
inline QString OldV4Schema(const QString& version, const QString& userName) {
    return QStringLiteral(
               "CREATE TABLE KeyValues(key TEXT, value TEXT, UNIQUE (key));"
               "INSERT INTO KeyValues VALUES ('version', '%1');"
               "CREATE TABLE UserInfo(UserName TEXT, DbNum TEXT);"
               "INSERT INTO UserInfo VALUES ('%2', '0001');"
               "CREATE TABLE GoodsGroup(Id TEXT, ParentId TEXT, Name TEXT, TranslationKey TEXT, ExtraInfo TEXT,"
               " Flags INTEGER);"
               "CREATE TABLE Goods(ClientId TEXT PRIMARY KEY, ServerId TEXT, NumberId INTEGER, GoodsGroupId TEXT,"
               " Title TEXT, Price REAL, Quantity INTEGER, ApproveStatus INTEGER, StartDate TEXT, AuctionType TEXT,"
               " StuffStatus INTEGER, Status INTEGER, LastModifyTime TEXT, ShopCategoryIds TEXT,"
               " PostPageId INTEGER, Properties BLOB, Action_Point INTEGER, SellerCode TEXT, AutoFill INTEGER,"
               " CategoryId INTEGER, Rebate INTEGER, Description TEXT, UploadFailedMsg TEXT);"
               "CREATE TABLE PicUnit(GoodsId TEXT, PicServerId TEXT, PicClientId TEXT, Type INTEGER,"
               " PicIndex INTEGER, Properties TEXT, Name TEXT, Url TEXT, ImgStatus INTEGER);"
               "CREATE TABLE VideoUnit(GoodsId TEXT, VideoServerId INTEGER, VideoClientId TEXT, VideoId INTEGER,"
               " VideoURL TEXT, VideoPreviewName TEXT, VideoStatus INTEGER);"
               "CREATE TABLE SkuUnit(Id INTEGER, GoodsId TEXT, Quantity INTEGER, Price REAL, Properties TEXT,"
               " Outcode TEXT);")
        .arg(version, userName);
}

// The oldest layout: no KeyValues (1.1) unless a version is given, one picture per goods named in
// PictureURL or by the ClientId, a bulk price and a single shop category.
inline QString OldV1Schema(const QString& version = QString()) {
    QString sql = QStringLiteral(
        "CREATE TABLE Goods(ClientId TEXT, Title TEXT, Price REAL, BulkPrice REAL, AuctionType TEXT,"
        " StuffStatus INTEGER, ShopCategoryId INTEGER, PictureURL TEXT, Properties BLOB, PostPageId INTEGER,"
        " ApproveStatus INTEGER, StartDate TEXT, Quantity INTEGER, Status INTEGER, LastModifyTime TEXT,"
        " ServerId TEXT);");
    if (!version.isEmpty())
        sql += QStringLiteral(
                   "CREATE TABLE KeyValues(key TEXT, value TEXT);"
                   "INSERT INTO KeyValues VALUES ('version', '%1');")
                   .arg(version);
    return sql;
}

// A file under the stores' page transform; the statements are run in order.
inline void WriteOldDb(const QString& path, const QString& sql) {
    SetPageCodec(GetDatabaseCfg()->Misc.Encrypted.load() != 0 ? ScrambleDbPage : nullptr);
    sqlite3xx::SQLite3Database db(path);
    db.Exec(sql);
    db.Close();
}

// A picture file "<name>.zvi" in the images folder beside the old file (named `folderName`, as a system
// that does not tell letter case apart may have written it); returns its path.
inline QString WriteOldPicture(const QString& oldDbPath, const QString& name, const QByteArray& bytes,
                               const QString& folderName = QStringLiteral("images")) {
    const QString folder = QFileInfo(oldDbPath).absolutePath() + u'/' + folderName + u'/';
    QDir().mkpath(folder);
    const QString path = folder + name + QStringLiteral(".zvi");
    WriteBytes(path, bytes);
    return path;
}

// "INSERT INTO Goods (...) VALUES (...)" for n goods of the 4.x layout, ClientIds G1..Gn.
inline QString OldV4Goods(int count, const QString& groupId, int firstNumber = 1) {
    QString sql;
    for (int i = firstNumber; i < firstNumber + count; ++i) {
        sql += QStringLiteral(
                   "INSERT INTO Goods (ClientId, ServerId, NumberId, GoodsGroupId, Title, Price, Quantity,"
                   " ApproveStatus, StartDate, AuctionType, StuffStatus, Status, LastModifyTime, ShopCategoryIds,"
                   " PostPageId, Action_Point, SellerCode, AutoFill, CategoryId, Rebate)"
                   " VALUES ('G%1', 'srv%1', %2, '%3', '旧宝贝 %1', %1.5, %1, 1, '2001-01-01 00:00:00', 'b', 0,"
                   " 100, '2010-02-03 04:05:06', ',77,', 9, 3, 'SC-%1', 2, 50012345678, 0);")
                   .arg(i)
                   .arg(9000000000LL + i)
                   .arg(groupId);
    }
    return sql;
}

// An old-layout file at `path` whose twelve goods cannot all be read: the read of the fifth raises an
// integer overflow, so that a copy of it fails after it started.
inline void WriteOldDbThatFailsToCopy(const QString& path, const QString& userName, const QString& groupId) {
    WriteOldDb(path,
               OldV4Schema(QStringLiteral("4"), userName) +
                   QStringLiteral("ALTER TABLE Goods RENAME TO GoodsData;"
                                  "CREATE VIEW Goods AS SELECT *, CASE WHEN Quantity = 5 THEN "
                                  "abs(-9223372036854775807 - 1) ELSE 0 END AS Poison FROM GoodsData;") +
                   OldV4Goods(12, groupId).replace(QStringLiteral("INTO Goods "), QStringLiteral("INTO GoodsData ")));
}

// The member's store as the login opens it over a store of an old layout whose copy fails (the member's
// folders made afresh), migrated by `runner`.
inline std::unique_ptr<CUserDB> OpenStoreWhoseMigrationFails(const CUserDB::MigrationRunner& runner) {
    RemoveEarlierMembers();
    CAppPathes::instance().MakeSureUserFolders(TestNick());
    WriteOldDbThatFailsToCopy(StoreFilePath(), TestNick(), GetDatabaseCfg()->GoodsGroupSqls.StockGroupId);
    CUserDB::InstallMigrationRunner(runner);
    std::unique_ptr<CUserDB> store = OpenStore();
    CUserDB::InstallMigrationRunner(nullptr);
    return store;
}

// The titles of the store's goods, sorted.
inline QStringList StoredTitles(const sqlite3xx::SQLite3Database& db) {
    QStringList titles;
    sqlite3xx::SQLite3Statement rows = db.Query(QStringLiteral("SELECT Title FROM Goods ORDER BY Title"));
    for (; !rows.IsEof(); rows.NextRow())
        titles << rows.FieldAt(0).AsString();
    return titles;
}

inline int64_t CountOf(const sqlite3xx::SQLite3Database& db, const QString& sql) {
    return db.Query(sql).FieldAt(0).AsInt64();
}

// A member logged in with their data open, and a folder for old files.
class OldGoodsTest : public UserCenterTest {
protected:
    void SetUp() override {
        UserCenterTest::SetUp();
        user = Open();
        ASSERT_NE(user, nullptr);
        folder = NewTempFolder();
    }
    CUserDB& Store() { return *user->GetUserDB(); }
    QString OldPath(const QString& name = QStringLiteral("old.db")) const { return folder + name; }
    QString ImagesFolder() const { return CAppPathes::instance().GetUserImagesFolder(TestNick()); }
    bool Migrate(const QString& path, int32_t mode, SUserDataImportInfo& progress,
                 const MigrationPercentSink& percent = {}, const QString& target = QString()) {
        const QString group = target.isEmpty() ? GetDatabaseCfg()->GoodsGroupSqls.StockGroupId : target;
        return MigrateFromOldDB(Store(), path, group, TestNick(), progress, mode, percent);
    }

    ILoginedUser* user = nullptr;
    QString folder;
};

}  // namespace test
