#include "OldGoodsFixture.h"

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
