#include "OldGoodsFixture.h"

#include "maintenance/DBInOutRules.h"
#include "maintenance/DataCompression.h"

#include <atomic>
#include <thread>

namespace {

// The store's runner as the application installs it, without the dialog: the worker on its own thread.
class CLayoutMigrationRunner {
public:
    CLayoutMigrationRunner() {
        CUserDB::InstallMigrationRunner([this](CUserDB& store, const QString&) {
            ++runs;
            std::thread worker([&] { MigrateOldUserDb(store, [this](int percent) { percents.push_back(percent); }); });
            worker.join();
        });
    }
    ~CLayoutMigrationRunner() { CUserDB::InstallMigrationRunner(nullptr); }
    int runs = 0;
    std::vector<int> percents;
};

}  // namespace

TEST(LayoutMigration, AStoreOfAnOldLayoutIsMovedAsideAndMigratedWithGroupsAndGoods) {
    test::RemoveEarlierMembers();  // the store and folders an earlier test of the process left
    CAppPathes::instance().MakeSureUserFolders(test::TestNick());
    const QString path = test::StoreFilePath();
    const QString own = QStringLiteral("OWNGROUP");
    test::WriteOldDb(path, test::OldV4Schema(QStringLiteral("4"), test::TestNick()) +
                               QStringLiteral("INSERT INTO GoodsGroup VALUES ('%1', '%2', '我的分组', '', '', 0);")
                                   .arg(own, GetDatabaseCfg()->GoodsGroupSqls.StockGroupId) +
                               test::OldV4Goods(12, own));
    CLayoutMigrationRunner runner;
    std::unique_ptr<CUserDB> store = test::OpenStore();
    EXPECT_EQ(runner.runs, 1);
    EXPECT_EQ(runner.percents, (std::vector<int>{50, 100}));
    sqlite3xx::SQLite3Database db = store->GetThreadConnection();
    EXPECT_EQ(test::CountOf(db, QStringLiteral("SELECT COUNT(*) FROM Goods WHERE GoodsGroupId = 'OWNGROUP' AND "
                                               "ServerId LIKE 'srv%' AND NumberId = 0 AND SellerCode = ''")),
              12);
    EXPECT_EQ(test::CountOf(db, QStringLiteral("SELECT COUNT(*) FROM GoodsGroup WHERE Id = 'OWNGROUP'")), 1);
    // The moved file stays in the member's folder, as it was.
    ASSERT_FALSE(store->GetOldFilePath().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(store->GetOldFilePath()));
    sqlite3xx::SQLite3Database old(store->GetOldFilePath());
    EXPECT_EQ(test::CountOf(old, QStringLiteral("SELECT COUNT(*) FROM Goods")), 12);
}

namespace {

// A store of the 4.x layout at the member's store path whose picture and video rows name files of the
// member's own picture folder, where the program kept them.
void WriteOldStoreWithPictures() {
    CAppPathes::instance().MakeSureUserFolders(test::TestNick());
    test::WriteOldDb(test::StoreFilePath(),
                     test::OldV4Schema(QStringLiteral("4"), test::TestNick()) +
                         test::OldV4Goods(1, GetDatabaseCfg()->GoodsGroupSqls.StockGroupId) +
                         QStringLiteral("INSERT INTO PicUnit VALUES ('G1', 'ps1', 'pc1', 0, 0, '', "
                                        "'aaaa1111aaaa1111aaaa1111aaaa1111', 'http://img/1.jpg', 1);"
                                        "INSERT INTO VideoUnit VALUES ('G1', 7000000001, 'vc1', 6000000001, "
                                        "'http://v/1', 'bbbb2222bbbb2222bbbb2222bbbb2222', 1);"));
    const QString images = CAppPathes::instance().GetUserImagesFolder(test::TestNick());
    for (const char* name :
         {"aaaa1111aaaa1111aaaa1111aaaa1111", "bbbb2222bbbb2222bbbb2222bbbb2222", "cccc3333cccc3333cccc3333cccc3333"})
        test::WriteBytes(images + QLatin1String(name) + QStringLiteral(".zvi"), name);
}

SCompressionOutcome CompressMemberData(CUserDB& store) {
    const std::atomic<bool> cancel{false};
    CDataCompression compression(store, CAppPathes::instance().GetUserImagesFolder(test::TestNick()), cancel, {});
    return compression.Run();
}

bool LayoutMigrationPictureExists(const char* name) {
    return QFileInfo::exists(CAppPathes::instance().GetUserImagesFolder(test::TestNick()) + QLatin1String(name) +
                             QStringLiteral(".zvi"));
}

}  // namespace

TEST(LayoutMigration, TheMovedAsideStoreKeepsItsPicturesFromTheMembersOwnPictureFolder) {
    test::RemoveEarlierMembers();  // the store and folders an earlier test of the process left
    WriteOldStoreWithPictures();
    CLayoutMigrationRunner runner;
    std::unique_ptr<CUserDB> store = test::OpenStore();
    ASSERT_EQ(runner.runs, 1);
    sqlite3xx::SQLite3Database db = store->GetThreadConnection();
    EXPECT_EQ(test::CountOf(db, QStringLiteral("SELECT COUNT(*) FROM PicUnit WHERE Name = "
                                               "'aaaa1111aaaa1111aaaa1111aaaa1111' AND PicServerId = 'ps1'")),
              1);
    // Videos came after 4.0, so none is taken; the preview stays as long as the moved file names it.
    EXPECT_EQ(test::CountOf(db, QStringLiteral("SELECT COUNT(*) FROM VideoUnit")), 0);

    // The compression afterwards takes only the file nothing names.
    const SCompressionOutcome outcome = CompressMemberData(*store);
    EXPECT_EQ(outcome.DeletedFiles, 1);
    EXPECT_TRUE(LayoutMigrationPictureExists("aaaa1111aaaa1111aaaa1111aaaa1111"));
    EXPECT_TRUE(LayoutMigrationPictureExists("bbbb2222bbbb2222bbbb2222bbbb2222"));
    EXPECT_FALSE(LayoutMigrationPictureExists("cccc3333cccc3333cccc3333cccc3333"));
}

// Older layouts named the member's picture folder "images"; on a file system that tells case apart the
// migration at the login finds it all the same, and the program keeps using it.
TEST(LayoutMigration, APictureFolderInAnotherLetterCaseKeepsThePictureRows) {
    test::RemoveEarlierMembers();  // the store and folders an earlier test of the process left
    const QString member = CAppPathes::instance().GetUserFolder(test::TestNick());
    ASSERT_TRUE(QDir().mkpath(member + QStringLiteral("images")));
    ASSERT_FALSE(QFileInfo::exists(member + QStringLiteral("Images")));
    test::WriteOldDb(test::StoreFilePath(),
                     test::OldV4Schema(QStringLiteral("4"), test::TestNick()) +
                         test::OldV4Goods(1, GetDatabaseCfg()->GoodsGroupSqls.StockGroupId) +
                         QStringLiteral("INSERT INTO PicUnit VALUES ('G1', 'ps1', 'pc1', 0, 0, '', "
                                        "'dddd4444dddd4444dddd4444dddd4444', 'http://img/4.jpg', 1);"));
    test::WriteBytes(member + QStringLiteral("images/dddd4444dddd4444dddd4444dddd4444.zvi"), "dddd");
    CLayoutMigrationRunner runner;
    std::unique_ptr<CUserDB> store = test::OpenStore();
    ASSERT_EQ(runner.runs, 1);
    sqlite3xx::SQLite3Database db = store->GetThreadConnection();
    EXPECT_EQ(test::CountOf(db, QStringLiteral("SELECT COUNT(*) FROM PicUnit WHERE Name = "
                                               "'dddd4444dddd4444dddd4444dddd4444' AND PicServerId = 'ps1'")),
              1);
    EXPECT_EQ(CAppPathes::instance().GetUserImagesFolder(test::TestNick()), member + QStringLiteral("images/"));
    EXPECT_FALSE(QFileInfo::exists(member + QStringLiteral("Images")));
    EXPECT_TRUE(LayoutMigrationPictureExists("dddd4444dddd4444dddd4444dddd4444"));
}

TEST(LayoutMigration, CompressionKeepsWhatAStoreSetAsideNamesAndEverythingWhenOneCannotBeRead) {
    test::RemoveEarlierMembers();  // the store and folders an earlier test of the process left
    // Without a runner the moved file stays aside, the new store empty: its goods can still be imported.
    WriteOldStoreWithPictures();
    std::unique_ptr<CUserDB> store = test::OpenStore();
    ASSERT_TRUE(QFileInfo::exists(store->GetOldFilePath()));
    EXPECT_EQ(SetAsideStorePaths(store->GetDatabasePath()), QStringList{store->GetOldFilePath()});

    SCompressionOutcome outcome = CompressMemberData(*store);
    EXPECT_EQ(outcome.DeletedFiles, 1);
    EXPECT_TRUE(LayoutMigrationPictureExists("aaaa1111aaaa1111aaaa1111aaaa1111"));
    EXPECT_TRUE(LayoutMigrationPictureExists("bbbb2222bbbb2222bbbb2222bbbb2222"));
    EXPECT_FALSE(LayoutMigrationPictureExists("cccc3333cccc3333cccc3333cccc3333"));

    // A set-aside store that cannot be read may name any picture: none is deleted.
    test::WriteBytes(CAppPathes::instance().GetUserImagesFolder(test::TestNick()) +
                         QStringLiteral("dddd4444dddd4444dddd4444dddd4444.zvi"),
                     "unnamed");
    test::WriteBytes(CAppPathes::instance().GetUserFolder(test::TestNick()) +
                         QStringLiteral("0123456789ABCDEF0123456789ABCDEFUser4.db"),
                     "not a database at all");
    outcome = CompressMemberData(*store);
    EXPECT_EQ(outcome.DeletedFiles, 0);
    EXPECT_TRUE(LayoutMigrationPictureExists("dddd4444dddd4444dddd4444dddd4444"));
    EXPECT_TRUE(outcome.Compacted);
}
