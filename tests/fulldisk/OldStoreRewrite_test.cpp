// The once-only rewrite of a store made before page checksums, on a disk with no room for the rewritten
// copy: the store stays as it was, byte for byte, the seller is told once however often it is tried, and
// with room again the next try rewrites it.

#include "FullDiskVfs.h"

#include "database/NewStoreFile.h"
#include "database/UserDB.h"
#include "dbcommon/PageCodec.h"
#include "support/TestRoot.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// Below the page codec's layer, before any connection of the process.
const bool g_rewriteFullDiskLayer = (fulldisk::InstallLayer(), true);

// A store as a version before the checksums made it: written by SQLite's own file layer, no reserve.
void WriteStoreWithoutChecksums(const QString& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix"),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Goods(Id INTEGER PRIMARY KEY, Title TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO Goods(Title) SELECT printf('宝贝 %05d', i) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(OldStoreRewrite, WithoutRoomTheStoreStaysAsItWasAndTheSellerIsToldOnce) {
    ASSERT_TRUE(g_rewriteFullDiskLayer && fulldisk::LayerInstalled());
    // The page form is the process's: a case before this one may have left the scrambled one, under which
    // the plain file written below would read as no database at all.
    SetPageCodec(nullptr);
    const QString path = test::NewTempFolder() + QStringLiteral("/User4.db");
    WriteStoreWithoutChecksums(path);
    const QByteArray before = test::ReadBytes(path);
    QStringList told;
    CUserDB::InstallErrorNotice([&told](const QString& text) { told << text; });
    {
        fulldisk::CFullDisk full;
        EXPECT_EQ(SealOldStoreFile(path), EOldStoreRewrite::NoRoom);
        EXPECT_EQ(SealOldStoreFile(path), EOldStoreRewrite::NoRoom);
    }
    CUserDB::InstallErrorNotice({});
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("磁盘空间不足"))) << told.front().toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("User4.db"))) << told.front().toStdString();
    EXPECT_EQ(test::ReadBytes(path), before);
    EXPECT_FALSE(QFile::exists(NewStoreFilePath(path)));

    EXPECT_EQ(SealOldStoreFile(path), EOldStoreRewrite::Rewritten);
    EXPECT_EQ(SealOldStoreFile(path), EOldStoreRewrite::NotNeeded);
}

}  // namespace
