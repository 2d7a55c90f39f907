/*
 * Checks how goods, pictures, videos, SKUs and groups from old database files arrive in a member's
 * current store, using real SQLite files that the tests write themselves. A typical fixture test
 * writes the old file and its pictures, puts some goods of the member's own into the store, runs
 * Migrate and then reads the result back with plain SQL and from the images folder. The mode
 * passed to Migrate matters: a restore replaces what the member had, while an import puts the
 * goods into a target group. The progress object is shared with the running migration: callbacks
 * read its step count and can set its cancel flag, and afterwards it holds the result text and the
 * number of goods stored.
 */
#include "OldGoodsFixture.h"

#include "app/core/UserConfig.h"
#include "common/MainLanguage.h"
#include "maintenance/OldGoodsLayout.h"
#include "maintenance/PropertyIdMapTable.h"

#include <QFileInfo>

using sqlite3xx::SQLite3Database;
using test::CountOf;
using test::OldGoodsTest;

namespace {

// Gives an empty string when no goods has the title. With several of the same title the first row
// found decides, so tests should keep their titles distinct.
QString GoodsGroupOf(const SQLite3Database& db, const QString& title) {
    sqlite3xx::SQLite3Statement row = db.Prepare(QStringLiteral("SELECT GoodsGroupId FROM Goods WHERE Title = :t"));
    row.ParamByName(QStringLiteral("t")).BindString(title);
    row.Execute();
    return row.IsEof() ? QString() : row.FieldAt(0).AsString();
}

// Turns a key from a test table into the text of the current language, so the expectations hold
// whatever language is set. Any key other than the two named here gives the general import
// failure, so a mistyped key does not show itself.
QString OldMigrationText(const QString& key) {
    const auto& strings = GetMainLanguage()->Strings;
    if (key == u"UnlawfulDb")
        return strings.UnlawfulDb;
    if (key == u"NoRecordInDB")
        return strings.NoRecordInDB;
    return strings.ImportDataExcept;
}

}  // namespace

TEST(OldGoodsLayout, PathVersionAndPictureNameChecks) {
    EXPECT_TRUE(HasGoodsDbExtension(QStringLiteral("/a/b.db")));
    // The check is case-sensitive and wants a name before the extension: ".db" alone is refused,
    // as are "b.DB" and a path that merely contains ".db" before another ending.
    for (const char* path : {"", ".db", "/a/b.DB", "/a/b.mdb", "/a/bdb", "/a/b.db.bak"})
        EXPECT_FALSE(HasGoodsDbExtension(QString::fromUtf8(path))) << path;

    // Versions are compared as doubles, so 4.10 and 4.1 are the same value and cannot be told
    // apart.
    for (double known : {2.0, 1.0, 1.1, 4.0, 4.1, 4.10, 4.11, 4.12, 4.6, 5.0, 5.2})
        EXPECT_TRUE(IsKnownOldGoodsDbVersion(known)) << known;
    // 0.0 is also what the version reader gives for a file without a version; 4.13 and 5.3 lie
    // just past known numbers, so a newer file is refused rather than read on a guess.
    for (double unknown : {0.0, 3.0, 4.13, 5.3, 1.2})
        EXPECT_FALSE(IsKnownOldGoodsDbVersion(unknown)) << unknown;
    // The family is not simply the whole part of the version: 5.2 still belongs to V4.
    EXPECT_EQ(OldLayoutFamilyOf(1.0), EOldLayoutFamily::V1);
    EXPECT_EQ(OldLayoutFamilyOf(1.1), EOldLayoutFamily::V1);
    EXPECT_EQ(OldLayoutFamilyOf(2.0), EOldLayoutFamily::V2);
    EXPECT_EQ(OldLayoutFamilyOf(5.2), EOldLayoutFamily::V4);

    EXPECT_TRUE(IsSafeOldPictureName(QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9")));
    // Both kinds of slash, a drive prefix and a line break are refused on every platform, and two
    // dots are refused anywhere, even in "a..b", which leads to no other folder.
    for (const char* name : {"", "..", "../x", "..\\x", "a/b", "a\\b", "/etc/passwd", "C:x", "a..b", "a\nb"})
        EXPECT_FALSE(IsSafeOldPictureName(QString::fromUtf8(name))) << name;
}

TEST_F(OldGoodsTest, RefusesFilesItCannotCopyAndLeavesTheStoreUntouched) {
    // Has goods and a full V4 schema, so its version number is the one thing that can get it
    // refused.
    test::WriteOldDb(OldPath(QStringLiteral("v3.db")), test::OldV4Schema(QStringLiteral("3"), test::TestNick()) +
                                                           test::OldV4Goods(2, QStringLiteral("x")));
    // A known version without a single goods row: the file itself is in order, so it gets its own
    // message instead of the one for unlawful files.
    test::WriteOldDb(OldPath(QStringLiteral("empty.db")), test::OldV4Schema(QStringLiteral("4.8"), test::TestNick()));
    test::WriteOldDb(OldPath(QStringLiteral("nogoods.db")), QStringLiteral("CREATE TABLE Other(a);"));
    test::WriteBytes(OldPath(QStringLiteral("text.db")), "this is not a database at all, only some text");
    // The contents would import; the upper-case extension alone causes the refusal.
    test::WriteOldDb(OldPath(QStringLiteral("upper.DB")), test::OldV4Schema(QStringLiteral("4.8"), test::TestNick()) +
                                                              test::OldV4Goods(2, QStringLiteral("x")));
    const struct {
        const char* file;
        const char* text;
    } cases[] = {{"v3.db", "UnlawfulDb"},   {"empty.db", "NoRecordInDB"}, {"nogoods.db", "UnlawfulDb"},
                 {"text.db", "UnlawfulDb"}, {"upper.DB", "UnlawfulDb"},   {"missing.db", "UnlawfulDb"}};
    // The member's single goods. A restore would replace it, so a count of 1 after each case shows
    // that the refusal came before anything was cleared.
    SGoodsRecord mine = test::FullGoodsRecord(1);
    Store().InsertGoods(GetDatabaseCfg()->GoodsGroupSqls.StockGroupId, mine);
    for (const auto& c : cases) {
        SUserDataImportInfo progress;
        EXPECT_FALSE(Migrate(OldPath(QString::fromUtf8(c.file)), kRestore, progress)) << c.file;
        EXPECT_EQ(progress.ResultText(), OldMigrationText(QString::fromUtf8(c.text))) << c.file;
        EXPECT_EQ(CountOf(Store().GetThreadConnection(), QStringLiteral("SELECT COUNT(*) FROM Goods")), 1) << c.file;
    }
    // A missing file is never made by the attempt to read it.
    EXPECT_FALSE(QFileInfo::exists(OldPath(QStringLiteral("missing.db"))));
}

// A sound old file that cannot be read just now (another program holds it locked) is not called unlawful:
// the seller reads that the import failed and why, the store stays as it was, and the same file imports
// once it is free.
TEST_F(OldGoodsTest, AnOldFileLockedByAnotherProgramIsToldAsAFailedReadNotAsAnUnlawfulFile) {
    const QString path = OldPath(QStringLiteral("locked.db"));
    test::WriteOldDb(
        path, test::OldV4Schema(QStringLiteral("4.8"), test::TestNick()) + test::OldV4Goods(2, QStringLiteral("x")));
    SGoodsRecord mine = test::FullGoodsRecord(1);
    Store().InsertGoods(GetDatabaseCfg()->GoodsGroupSqls.StockGroupId, mine);
    {
        SQLite3Database other;
        other.Open(path, 0, 0);
        // BEGIN EXCLUSIVE takes the lock at once, without any write. In SQLite's rollback-journal
        // mode no other connection can read the file until the transaction ends.
        other.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
        SUserDataImportInfo progress;
        EXPECT_FALSE(Migrate(path, kRestore, progress));
        const QString text = progress.ResultText();
        EXPECT_NE(text, GetMainLanguage()->Strings.UnlawfulDb);
        // The text is the general failure, a line break and then the reason. The size check below
        // asks for at least one character after the break.
        EXPECT_TRUE(text.startsWith(GetMainLanguage()->Strings.ImportDataExcept + u'\n')) << text.toStdString();
        EXPECT_GT(text.size(), GetMainLanguage()->Strings.ImportDataExcept.size() + 1) << "no reason given";
        EXPECT_EQ(CountOf(Store().GetThreadConnection(), QStringLiteral("SELECT COUNT(*) FROM Goods")), 1);
        // Frees the file, so that the second attempt below differs from the first in nothing but
        // the lock.
        other.Exec(QStringLiteral("ROLLBACK"));
        other.Close();
    }
    SUserDataImportInfo progress;
    EXPECT_TRUE(Migrate(path, kRestore, progress)) << progress.ResultText().toStdString();
    // Two and not three: the restore that now succeeds replaces the member's own goods.
    EXPECT_EQ(CountOf(Store().GetThreadConnection(), QStringLiteral("SELECT COUNT(*) FROM Goods")), 2);
}

TEST_F(OldGoodsTest, ImportOfAnotherMembersV4FileBringsGoodsPicturesVideosAndSkusIntoTheTargetGroup) {
    const QString path = OldPath(QStringLiteral("other.db"));
    // The nick in the schema is not the member's, which makes this another member's file. Of its
    // three pictures the first has a file, the second has none, and the third has a name that
    // leads out of the pictures folder. The video ids are chosen too large for 32 bits.
    test::WriteOldDb(path,
                     test::OldV4Schema(QStringLiteral("4.9"), QStringLiteral("另一个卖家")) +
                         test::OldV4Goods(2, QStringLiteral("OLDGROUP")) +
                         QStringLiteral("INSERT INTO PicUnit VALUES ('G1', 'ps1', 'pc1', 0, 0, '', "
                                        "'aaaa1111aaaa1111aaaa1111aaaa1111', 'http://img/1.jpg', 1);"
                                        "INSERT INTO PicUnit VALUES ('G1', 'ps2', 'pc2', 0, 1, '', "
                                        "'missing0missing0missing0missing0', '', 1);"
                                        "INSERT INTO PicUnit VALUES ('G2', 'ps3', 'pc3', 0, 0, '', "
                                        "'../outside', '', 1);"
                                        "INSERT INTO VideoUnit VALUES ('G1', 7000000001, 'vc1', 6000000001, "
                                        "'http://v/1', 'bbbb2222bbbb2222bbbb2222bbbb2222', 1);"
                                        "INSERT INTO SkuUnit VALUES (55, 'G1', 4, 9.5, '1627207:28320', 'OC-1');"
                                        "INSERT INTO SkuUnit VALUES (56, 'G1', 6, 10.5, '1627207:28321', 'OC-2');"));
    test::WriteOldPicture(path, QStringLiteral("aaaa1111aaaa1111aaaa1111aaaa1111"), "picture one");
    test::WriteOldPicture(path, QStringLiteral("bbbb2222bbbb2222bbbb2222bbbb2222"), "video preview");
    // A file outside the pictures folder that an unchecked name would reach.
    test::WriteBytes(folder + QStringLiteral("outside.zvi"), "not a picture of this file");
    // Differs from the group named in the old file, so the group check below can tell a goods that
    // was moved to the target from one that kept its old group.
    const QString target = GetDatabaseCfg()->GoodsGroupSqls.TemplateGroupId;

    SUserDataImportInfo progress;
    ASSERT_TRUE(Migrate(path, kImportIntoGroup, progress, {}, target)) << progress.ResultText().toStdString();
    EXPECT_EQ(progress.GoodsStored.load(), 2);
    SQLite3Database db = Store().GetThreadConnection();
    EXPECT_EQ(test::StoredTitles(db), (QStringList{QStringLiteral("旧宝贝 1"), QStringLiteral("旧宝贝 2")}));
    EXPECT_EQ(GoodsGroupOf(db, QStringLiteral("旧宝贝 1")), target);
    // Another member's file: no marketplace identity, shop categories or postage templates come along.
    EXPECT_EQ(CountOf(db, QStringLiteral("SELECT COUNT(*) FROM Goods WHERE ServerId != '' OR NumberId != 0 OR "
                                         "ShopCategoryIds != '' OR PostPageId != 0")),
              0);
    // These fields do come along from another member's file, unlike the ones checked just above.
    EXPECT_EQ(CountOf(db, QStringLiteral("SELECT COUNT(*) FROM Goods WHERE SellerCode LIKE 'SC-%' AND AutoFill = 2 "
                                         "AND UploadStatus = 100 AND LastModifyTime = '2010-02-03 04:05:06'")),
              2);

    // Only the picture whose file exists and whose name is safe; files above 4.3 keep the Url.
    sqlite3xx::SQLite3Statement pics =
        db.Query(QStringLiteral("SELECT Name, Url, PicServerId, ImgStatus, PicClientId FROM PicUnit"));
    ASSERT_FALSE(pics.IsEof());
    EXPECT_EQ(pics.FieldAt(0).AsString(), QStringLiteral("aaaa1111aaaa1111aaaa1111aaaa1111"));
    EXPECT_EQ(pics.FieldAt(1).AsString(), QStringLiteral("http://img/1.jpg"));
    // The old row had server id ps1 and status 1. Both belong to the other member's upload, so the
    // id is emptied and the status becomes 2, as for a picture still to be uploaded.
    EXPECT_EQ(pics.FieldAt(2).AsString(), QString());
    EXPECT_EQ(pics.FieldAt(3).AsInt(), 2);
    // The row gets a client id other than the pc1 it had in the old file.
    EXPECT_NE(pics.FieldAt(4).AsString(), QStringLiteral("pc1"));
    // Moving past the first row must reach the end: the two other pictures left no rows.
    pics.NextRow();
    EXPECT_TRUE(pics.IsEof());

    // The video id keeps all of its 64 bits; a new member's video is to be uploaded again.
    sqlite3xx::SQLite3Statement videos =
        db.Query(QStringLiteral("SELECT VideoId, VideoServerId, VideoStatus, VideoPreviewName FROM VideoUnit"));
    ASSERT_FALSE(videos.IsEof());
    // Cut to 32 bits, 6000000001 would come back as 1705032705.
    EXPECT_EQ(videos.FieldAt(0).AsInt64(), 6000000001LL);
    EXPECT_EQ(videos.FieldAt(1).AsInt64(), 0);
    EXPECT_EQ(videos.FieldAt(2).AsInt(), 2);
    EXPECT_EQ(CountOf(db, QStringLiteral("SELECT COUNT(*) FROM SkuUnit WHERE Outcode LIKE 'OC-%'")), 2);

    EXPECT_TRUE(QFileInfo::exists(ImagesFolder() + QStringLiteral("aaaa1111aaaa1111aaaa1111aaaa1111.zvi")));
    EXPECT_TRUE(QFileInfo::exists(ImagesFolder() + QStringLiteral("bbbb2222bbbb2222bbbb2222bbbb2222.zvi")));
    EXPECT_FALSE(QFileInfo::exists(ImagesFolder() + QStringLiteral("outside.zvi")));
    // Exactly the picture and the video preview; nothing else was copied, under whatever name.
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files).size(), 2);
    // The reference data are downloaded again for the goods' categories.
    EXPECT_EQ(user->GetUserConfig().Updater.LastUpdate, QString());
}

TEST_F(OldGoodsTest, RestoreOfTheMembersOwnFileReplacesGoodsVideosAndGroupsAndKeepsMarketplaceIds) {
    const QString online = QStringLiteral("ONLINEMIRROR");
    const QString own = QStringLiteral("OWNGROUP");
    const QString path = OldPath();
    // The nick is the member's own this time. arg fills %1 with ONLINEMIRROR, %2 with OWNGROUP and
    // %3 with the stock group, the parent of both. Goods 1 lies in the member's group and goods 2
    // in the mirror, because the last argument of the second OldV4Goods call starts its numbering
    // at 2.
    test::WriteOldDb(path, test::OldV4Schema(QStringLiteral("4.8"), test::TestNick()) +
                               QStringLiteral("INSERT INTO GoodsGroup VALUES ('%1', '%3', '店铺分类', '', '', 512);"
                                              "INSERT INTO GoodsGroup VALUES ('%2', '%3', '我的分组', '', 'x', 0);")
                                   .arg(online, own, GetDatabaseCfg()->GoodsGroupSqls.StockGroupId) +
                               test::OldV4Goods(1, own) + test::OldV4Goods(1, online, 2) +
                               QStringLiteral("INSERT INTO VideoUnit VALUES ('G1', 7000000001, 'vc1', 6000000001, "
                                              "'http://v/1', 'bbbb2222bbbb2222bbbb2222bbbb2222', 1);"));
    test::WriteOldPicture(path, QStringLiteral("bbbb2222bbbb2222bbbb2222bbbb2222"), "video preview");
    // What the member had: a goods, a video of it and a group of their own.
    SGoodsRecord mine = test::FullGoodsRecord(3);
    Store().InsertGoods(GetDatabaseCfg()->GoodsGroupSqls.StockGroupId, mine);
    // Tied to the goods through its client id, so that a restore which cleared the goods but
    // forgot their videos would leave two video rows instead of one.
    SVideoUnit video;
    video.GoodsId = mine.ClientId;
    video.VideoClientId = QStringLiteral("MYVIDEO");
    Store().UpdateOrInsertVideoUnit(video);
    Store().InserGroup({QStringLiteral("MINE"), GetDatabaseCfg()->GoodsGroupSqls.StockGroupId, QStringLiteral("旧"),
                        QString(), QString(), 0});

    SUserDataImportInfo progress;
    ASSERT_TRUE(Migrate(path, kRestore, progress)) << progress.ResultText().toStdString();
    SQLite3Database db = Store().GetThreadConnection();
    EXPECT_EQ(test::StoredTitles(db), (QStringList{QStringLiteral("旧宝贝 1"), QStringLiteral("旧宝贝 2")}));
    EXPECT_EQ(GoodsGroupOf(db, QStringLiteral("旧宝贝 1")), own);
    // The mirror group is not stored as a group, so its goods must move to the store's fixed group
    // for online goods; otherwise they would point to a group that does not exist.
    EXPECT_EQ(GoodsGroupOf(db, QStringLiteral("旧宝贝 2")), GetDatabaseCfg()->GoodsGroupSqls.OnlineSellingGroupId);
    // MINE was the member's before the restore and ONLINEMIRROR came with the file; neither may
    // remain.
    EXPECT_EQ(CountOf(db, QStringLiteral("SELECT COUNT(*) FROM GoodsGroup WHERE Id IN ('MINE', 'ONLINEMIRROR')")), 0);
    EXPECT_EQ(CountOf(db, QStringLiteral("SELECT COUNT(*) FROM GoodsGroup WHERE Id = 'OWNGROUP' AND ExtraInfo = 'x'")),
              1);
    // Marketplace identities of the member's own goods stay; 4.8 files carry numeric ids.
    EXPECT_EQ(CountOf(db, QStringLiteral("SELECT COUNT(*) FROM Goods WHERE ServerId = 'srv1' AND NumberId = 9000000001 "
                                         "AND ShopCategoryIds = ',77,' AND PostPageId = 9")),
              1);
    // The member's earlier video went with their goods; the old one keeps its marketplace state.
    EXPECT_EQ(CountOf(db, QStringLiteral("SELECT COUNT(*) FROM VideoUnit")), 1);
    // The same video in an import from another member loses its server id and gets status 2; here
    // both values stay as they were in the file.
    EXPECT_EQ(CountOf(db, QStringLiteral("SELECT COUNT(*) FROM VideoUnit WHERE VideoClientId = 'vc1' AND "
                                         "VideoServerId = 7000000001 AND VideoStatus = 1")),
              1);
}

TEST_F(OldGoodsTest, OldestLayoutsTranslatePropertiesPricesConditionsAndTakeTheirPicture) {
    // The map: 10 -> 20 and 20 -> 30, so 10 ends as 30.
    test::WriteBytes(CPropertyIdMapTable::GetMapFilePath(), "10,20\r\n20,30\r\n");
    const QString path = OldPath(QStringLiteral("v1.db"));
    // Two goods: the first carries values that must be translated or dropped, the second an empty
    // client id and codes that fall outside the translations. The start date in 2999 keeps the
    // timed listing ahead whenever the test runs.
    test::WriteOldDb(path, test::OldV1Schema() +
                               QStringLiteral("INSERT INTO Goods (ClientId, Title, Price, BulkPrice, AuctionType,"
                                              " StuffStatus, ShopCategoryId, PictureURL, Properties, PostPageId,"
                                              " ApproveStatus, StartDate, Quantity, Status, LastModifyTime, ServerId)"
                                              " VALUES ('C1', 'bulk', 1.0, 12.5, 'e', 6, 8589934593, 'pic', "
                                              "x'0a000000010000001e00000002000000ff', 4, 0, '2999-01-01 00:00:00', 3,"
                                              " 300, 'old', 'server');"
                                              "INSERT INTO Goods (ClientId, Title, Price, AuctionType, StuffStatus,"
                                              " ApproveStatus, StartDate) VALUES ('', 'odd', 2.0, 'a', 7, 1,"
                                              " '2999-01-01 00:00:00');"));
    // In this layout the picture file is found by the goods' client id, C1. The file named in
    // PictureURL is written as well, so that taking the wrong one would show in the MD5 name. The
    // second goods has no client id and so gets no picture.
    const QString picture = test::WriteOldPicture(path, QStringLiteral("C1"), "one old picture");
    test::WriteOldPicture(path, QStringLiteral("pic"), "ignored before 1.0");

    SUserDataImportInfo progress;
    ASSERT_TRUE(Migrate(path, kImportIntoGroup, progress)) << progress.ResultText().toStdString();
    SQLite3Database db = Store().GetThreadConnection();
    sqlite3xx::SQLite3Statement bulk = db.Query(QStringLiteral(
        "SELECT AuctionType, Price, StuffStatus, ShopCategoryIds, UploadStatus, ApproveStatus, "
        "hex(Properties), PostPageId, ClientId, ServerId, LastModifyTime FROM Goods WHERE Title = 'bulk'"));
    ASSERT_FALSE(bulk.IsEof());
    // Type e is stored as b, and the price then comes from BulkPrice: 12.5, not the 1.0 in Price.
    EXPECT_EQ(bulk.FieldAt(0).AsString(), QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(bulk.FieldAt(1).AsDouble(), 12.5);
    EXPECT_EQ(bulk.FieldAt(2).AsInt(), 1);
    // 8589934593 does not fit into 32 bits; cut to them it would be 1.
    EXPECT_EQ(bulk.FieldAt(3).AsString(), QStringLiteral("8589934593"));
    // The row's Status of 300 is not taken over from this layout, whereas the second layout keeps
    // it.
    EXPECT_EQ(bulk.FieldAt(4).AsInt(), 100);
    EXPECT_EQ(bulk.FieldAt(5).AsInt(), -1010);  // a timed listing still ahead
    // Only the leading four bytes change: 0A (10) becomes 1E (30), through 20 in the map. The 1E
    // already there and the single byte FF at the end come through as they were.
    EXPECT_EQ(bulk.FieldAt(6).AsString(), QStringLiteral("1E000000010000001E00000002000000FF"));
    EXPECT_EQ(bulk.FieldAt(7).AsInt(), 4);
    const QString clientId = bulk.FieldAt(8).AsString();
    // The old row had "server" and "old" in these two columns; neither is carried over.
    EXPECT_EQ(bulk.FieldAt(9).AsString(), QString());
    EXPECT_EQ(bulk.FieldAt(10).AsString(), QString());
    sqlite3xx::SQLite3Statement odd =
        db.Query(QStringLiteral("SELECT StuffStatus, ApproveStatus, AuctionType FROM Goods WHERE Title = 'odd'"));
    // 7 has no translation and becomes -1, where 6 became 1.
    EXPECT_EQ(odd.FieldAt(0).AsInt(), -1);
    // The same future date, but with approve status 1: it stays 1, so the date alone does not make
    // a timed listing.
    EXPECT_EQ(odd.FieldAt(1).AsInt(), 1);
    EXPECT_EQ(odd.FieldAt(2).AsString(), QStringLiteral("a"));

    // One local picture, named by its content, to be uploaded.
    const QString md5 = GetFileMD5(picture);
    EXPECT_EQ(CountOf(db, QStringLiteral("SELECT COUNT(*) FROM PicUnit")), 1);
    sqlite3xx::SQLite3Statement pic =
        db.Query(QStringLiteral("SELECT GoodsId, Name, ImgStatus, PicServerId FROM PicUnit"));
    EXPECT_EQ(pic.FieldAt(0).AsString(), clientId);
    EXPECT_EQ(pic.FieldAt(1).AsString(), md5);
    EXPECT_EQ(pic.FieldAt(2).AsInt(), 2);
    EXPECT_TRUE(QFileInfo::exists(ImagesFolder() + md5 + QStringLiteral(".zvi")));
}

TEST_F(OldGoodsTest, SecondLayoutTakesItsPictureFromPictureUrlAndItsStateFromStatus) {
    const QString path = OldPath(QStringLiteral("v2.db"));
    test::WriteOldDb(path,
                     test::OldV1Schema(QStringLiteral("2.0")) +
                         QStringLiteral("INSERT INTO Goods (ClientId, Title, AuctionType, StuffStatus, PictureURL,"
                                        " Status, LastModifyTime) VALUES ('C1', 'two', 'b', 8, 'p2', 300,"
                                        " '2011-01-01 00:00:00');"));
    // The trap for this layout is the reverse of the oldest one's: the file named after the client
    // id exists but must be passed over in favour of PictureURL.
    test::WriteOldPicture(path, QStringLiteral("C1"), "not used by the second layout");
    const QString picture = test::WriteOldPicture(path, QStringLiteral("p2"), "the picture of two");
    SUserDataImportInfo progress;
    ASSERT_TRUE(Migrate(path, kImportIntoGroup, progress));
    SQLite3Database db = Store().GetThreadConnection();
    // Status 300 and the modification time are kept here, and stuff status 8 becomes 2.
    EXPECT_EQ(CountOf(db, QStringLiteral("SELECT COUNT(*) FROM Goods WHERE StuffStatus = 2 AND UploadStatus = 300 "
                                         "AND LastModifyTime = '2011-01-01 00:00:00'")),
              1);
    sqlite3xx::SQLite3Statement pic = db.Query(QStringLiteral("SELECT Name FROM PicUnit"));
    ASSERT_FALSE(pic.IsEof());
    EXPECT_EQ(pic.FieldAt(0).AsString(), GetFileMD5(picture));
    pic.NextRow();
    EXPECT_TRUE(pic.IsEof());
}

TEST_F(OldGoodsTest, ProgressCountsBatchesOfTenAndReportsTheirShare) {
    const QString path = OldPath();
    // 25 goods make batches of 10, 10 and 5, so three steps in all.
    test::WriteOldDb(path, test::OldV4Schema(QStringLiteral("5.2"), test::TestNick()) +
                               test::OldV4Goods(25, GetDatabaseCfg()->GoodsGroupSqls.StockGroupId));
    SUserDataImportInfo progress;
    std::vector<int> percents;
    std::vector<int> doneAtReport;
    ASSERT_TRUE(Migrate(path, kLayoutMigration, progress, [&](int percent) {
        percents.push_back(percent);
        // Read inside the callback, to show that the step count has already been raised when the
        // report comes.
        doneAtReport.push_back(progress.DoneSteps);
    }));
    // One and two of three steps, rounded down: 33 and 66. The last, short batch brings no report,
    // so a caller must not wait for 100 to know that the run has ended.
    EXPECT_EQ(percents, (std::vector<int>{33, 66}));
    EXPECT_EQ(doneAtReport, (std::vector<int>{1, 2}));
    EXPECT_EQ(progress.GoodsStored.load(), 25);
    EXPECT_EQ(progress.StatusText(), GetMainLanguage()->Strings.CopyingPicture);
    EXPECT_EQ(CountOf(Store().GetThreadConnection(), QStringLiteral("SELECT COUNT(*) FROM Goods")), 25);
}

// A failure after several batches, or a cancel, leaves the member's goods and pictures as they were.
TEST_F(OldGoodsTest, AFailureOrACancelAfterSeveralBatchesLeavesTheStoreAsItWas) {
    const QString path = OldPath();
    // Row 15 of the goods cannot be read: the read raises an integer overflow.
    test::WriteOldDb(path, test::OldV4Schema(QStringLiteral("4.8"), test::TestNick()) +
                               QStringLiteral("ALTER TABLE Goods RENAME TO GoodsData;"
                                              "CREATE VIEW Goods AS SELECT *, CASE WHEN Quantity = 15 THEN "
                                              "abs(-9223372036854775807 - 1) ELSE 0 END AS Poison FROM GoodsData;") +
                               test::OldV4Goods(30, GetDatabaseCfg()->GoodsGroupSqls.StockGroupId)
                                   .replace(QStringLiteral("INTO Goods "), QStringLiteral("INTO GoodsData ")) +
                               QStringLiteral("INSERT INTO PicUnit VALUES ('G1', '', 'pc1', 0, 0, '', "
                                              "'cccc3333cccc3333cccc3333cccc3333', '', 1);"));
    test::WriteOldPicture(path, QStringLiteral("cccc3333cccc3333cccc3333cccc3333"), "picture");
    SGoodsRecord mine = test::FullGoodsRecord(7);
    Store().InsertGoods(GetDatabaseCfg()->GoodsGroupSqls.StockGroupId, mine);
    // Taken after the member's goods went in; all later comparisons are made against this list.
    const QStringList before = test::StoredTitles(Store().GetThreadConnection());

    SUserDataImportInfo failed;
    int reports = 0;
    EXPECT_FALSE(Migrate(path, kRestore, failed, [&](int) { ++reports; }));
    // Row 15 lies in the second batch, rows 11 to 20, so that batch never gets as far as its
    // report.
    EXPECT_EQ(reports, 1);  // one batch of ten went through before the failure
    EXPECT_EQ(failed.ResultText(), GetMainLanguage()->Strings.ImportDataExcept);
    // Back to 0 although ten goods had been copied: the number tells what stayed in the store, not
    // how far the run came.
    EXPECT_EQ(failed.GoodsStored.load(), 0);
    EXPECT_EQ(test::StoredTitles(Store().GetThreadConnection()), before);

    // The same file without the poisoned row, cancelled after the second batch.
    sqlite3xx::SQLite3Database(path).Exec(QStringLiteral("DELETE FROM GoodsData WHERE Quantity = 15;"));
    SUserDataImportInfo cancelled;
    // A cancelled run returns true, as it is no failure; a caller tells it from a finished one by
    // the goods stored, which are 0.
    EXPECT_TRUE(Migrate(path, kRestore, cancelled, [&](int) {
        // Set from within the callback, so the migration sees the flag before its third batch,
        // with twenty goods already copied and now to be undone.
        if (cancelled.DoneSteps == 2)
            cancelled.Cancel = true;
    }));
    EXPECT_EQ(cancelled.GoodsStored.load(), 0);
    EXPECT_EQ(test::StoredTitles(Store().GetThreadConnection()), before);
    // The one picture belongs to G1 in the first batch, yet no file of it may stay behind once the
    // run is cancelled.
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files).size(), 0);

    // And run to its end: every goods and the picture.
    SUserDataImportInfo complete;
    EXPECT_TRUE(Migrate(path, kRestore, complete));
    // Thirty less the deleted row. The same file succeeds now, so the failed and the cancelled run
    // left nothing behind that stands in the way.
    EXPECT_EQ(complete.GoodsStored.load(), 29);
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files).size(), 1);
}

TEST(OldGoodsLayout, VersionIsTheLargestVersionRowOrTheOldestLayoutsNumber) {
    const QString folder = test::NewTempFolder();
    // The first case has two version rows, and the larger wins: 4.10, read as the number 4.1,
    // while the 9 under another key does not count. A KeyValues table without a version gives 0.
    // Without that table, a Goods table means the oldest layout, 1.1, and a file with neither
    // gives 0.
    const struct {
        const char* sql;
        double version;
    } cases[] = {
        {"CREATE TABLE KeyValues(key TEXT, value TEXT); INSERT INTO KeyValues VALUES ('version', '3');"
         "INSERT INTO KeyValues VALUES ('version', '4.10'); INSERT INTO KeyValues VALUES ('other', '9');",
         4.1},
        {"CREATE TABLE KeyValues(key TEXT, value TEXT);", 0},
        {"CREATE TABLE Goods(ClientId TEXT);", 1.1},
        {"CREATE TABLE Other(a);", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new file for each case, so that no tables of the case before are found in it.
        const QString path = folder + QStringLiteral("v%1.db").arg(n++);
        test::WriteOldDb(path, QString::fromUtf8(c.sql));
        EXPECT_EQ(ReadOldGoodsDbVersion(SQLite3Database(path)), c.version) << c.sql;
    }
}
