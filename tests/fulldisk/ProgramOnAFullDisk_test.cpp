// The program on a disk that fills up (a file layer under the program's own that fails every write while
// "full", as the system fails a write with ENOSPC): the login whose goods store needs a write, a download
// that stores goods and an upload that records its intent, each against the stand-in marketplace. The
// seller reads the full disk's text, not the failed COMMIT's that came after it, nothing is sent whose
// outcome could not be stored, and every row is as it was once the disk has room again.

#include "FullDiskVfs.h"

#include "tests/damagedstore_live/StoreFiles.h"
#include "tests/goodssync_live/SyncFixture.h"

#include "app/core/UserCenter.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "goodssync/UploadRun.h"

#include <QFile>

#include <atomic>

namespace live {

namespace {

// Below the page codec's layer, which takes the default layer it finds at its start: before any
// connection of the process, hence at the program's start.
const bool g_fullDiskLayer = (fulldisk::InstallLayer(), true);

QString DiskFullText() { return QString::fromUtf16(kStoreDiskFullText); }

// The data service's goods face as the run sees it, with the disk filling up at the first fetch of a goods
// or the first publication: the moment a run is about to store what it got, or to record what it sends.
class CFillsTheDiskOnTheWay : public IWebKissGoods {
public:
    explicit CFillsTheDiskOnTheWay(IWebKissGoods& goods) : m_goods(goods) {}

    bool IsSuccessCode(const QString& code) override { return m_goods.IsSuccessCode(code); }
    bool IsSessionErrorCode(const QString& code) override { return m_goods.IsSessionErrorCode(code); }
    void GetServerTime(QString& serverTime, QString& code, QString& message) override {
        m_goods.GetServerTime(serverTime, code, message);
    }
    int64_t GetRootCategoryId(IGoodsStoreLookups* store, int64_t categoryId) override {
        return m_goods.GetRootCategoryId(store, categoryId);
    }
    void GetGoodsList(const QString& categoryId, const QString& shopCategoryIds, int32_t approveSelector,
                      CTime startTime, CTime endTime, const QString& keyword, std::vector<ZopItemIdRecord>& items,
                      int32_t& total, QString& code, QString& message) override {
        m_goods.GetGoodsList(categoryId, shopCategoryIds, approveSelector, startTime, endTime, keyword, items, total,
                             code, message);
    }
    void DownloadGoods(const QString& iid, int64_t numIid, SGoodsRecord& goods, std::vector<SPicUnit>& pictures,
                       std::vector<SSkuUnit>& skus, std::vector<SVideoUnit>& videos, QString& title, QString& code,
                       QString& message, bool detailOnly) override {
        m_goods.DownloadGoods(iid, numIid, goods, pictures, skus, videos, title, code, message, detailOnly);
        Fill();
    }
    void UploadGoods(int64_t rowId, SGoodsRecord& goods, QString& code, QString& message, const QString& digest,
                     const SGoodsRecord* asRead) override {
        Fill();
        m_goods.UploadGoods(rowId, goods, code, message, digest, asRead);
    }
    std::vector<SOpenAdd> SettleOpenAdds() override { return m_goods.SettleOpenAdds(); }
    void UpdateGoods(const SGoodsRecord& goods, QString& code, QString& message) override {
        m_goods.UpdateGoods(goods, code, message);
    }
    std::optional<SGoodsRecord> ReadBackPublished(const SGoodsSnapshot& asStored) override {
        return m_goods.ReadBackPublished(asStored);
    }
    bool GetNumberIds(const QString& iid) override { return m_goods.GetNumberIds(iid); }
    bool GetOnsaleItems(QString& code) override { return m_goods.GetOnsaleItems(code); }
    bool GetInventoryItems(QString& code) override { return m_goods.GetInventoryItems(code); }

    bool Filled() const { return m_filled; }

private:
    void Fill() {
        if (!m_filled.exchange(true))
            fulldisk::SetFull(true);
    }

    IWebKissGoods& m_goods;
    std::atomic<bool> m_filled{false};
};

class ProgramOnAFullDiskTest : public SyncTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fulldisk::LayerInstalled()) << "the full-disk layer is not under the program's";
        SyncTest::SetUp();
    }
    void TearDown() override {
        fulldisk::SetFull(false);
        SyncTest::TearDown();
    }
    // The rows as the disk holds them: the stores opened afresh.
    test::StoredRows RowsOnTheDisk() {
        user->CloseUserData();
        user->OpenUserData();
        return test::GoodsTablesRows(Store());
    }
    void ExpectRows(const test::StoredRows& expected) {
        const test::StoredRows now = RowsOnTheDisk();
        for (const auto& [table, rows] : expected) {
            SCOPED_TRACE(table.toStdString());
            ASSERT_TRUE(now.count(table));
            EXPECT_EQ(now.at(table).size(), rows.size());
            EXPECT_TRUE(now.at(table) == rows) << "rows changed";
        }
    }
};

// Every login writes the goods store (its upgrade steps and version row). On a full disk the first write
// fails, and that failure is what the login tells: not the COMMIT after it, with the steps after the failed
// statement written outside any transaction.
TEST_F(ProgramOnAFullDiskTest, ALoginWhoseGoodsStoreNeedsAWriteTellsTheFullDiskAndKeepsEveryRow) {
    UseShop(12);
    auto download = MakeRun();
    ASSERT_TRUE(RunDownload(*download));
    const test::StoredRows before = RowsOnTheDisk();
    // An older version: three upgrade steps to run at the next opening.
    Store().GetThreadConnection().Exec(QStringLiteral("REPLACE INTO KeyValues (key, value) VALUES ('version', '4.9')"));
    user->CloseUserData();

    std::exception_ptr failure;
    {
        fulldisk::CFullDisk full;
        try {
            user->OpenUserData();
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_GT(fulldisk::RefusedWrites(), 0);
    }
    ASSERT_TRUE(failure) << "the login opened a store on a full disk";
    EXPECT_EQ(StoreFaultOf(failure), EStoreFault::DiskFull);
    EXPECT_EQ(ExceptionMessageText(failure), DiskFullText());
    EXPECT_EQ(user->GetUserDB(), nullptr);

    // With room again the same login opens the store, upgraded, with every row.
    user->OpenUserData();
    EXPECT_EQ(Store()
                  .GetThreadConnection()
                  .Query(QStringLiteral("SELECT value FROM KeyValues WHERE key = 'version'"))
                  .FieldAt(0)
                  .AsString(),
              QStringLiteral("5.1"));
    ExpectRows(before);
}

// A goods store without its journal file (a repair and the old-store rewrite leave none beside the file
// they put in place): on a full disk the journal cannot be made, which SQLite names "unable to open"; the
// seller reads the full disk's text, and every row is there once the disk has room again.
TEST_F(ProgramOnAFullDiskTest, AStoreWhoseJournalCannotBeMadeTellsTheFullDiskAndKeepsEveryRow) {
    UseShop(12);
    auto download = MakeRun();
    ASSERT_TRUE(RunDownload(*download));
    const test::StoredRows before = RowsOnTheDisk();
    const QString journal = Store().GetDatabasePath() + QStringLiteral("-journal");
    Store().GetThreadConnection().Exec(QStringLiteral("REPLACE INTO KeyValues (key, value) VALUES ('version', '4.9')"));
    user->CloseUserData();
    ASSERT_TRUE(!QFile::exists(journal) || QFile::remove(journal));

    std::exception_ptr failure;
    {
        fulldisk::CFullDisk full;
        try {
            user->OpenUserData();
        } catch (...) {
            failure = std::current_exception();
        }
        EXPECT_GT(fulldisk::RefusedWrites(), 0);
    }
    ASSERT_TRUE(failure) << "the login opened a store on a full disk";
    EXPECT_EQ(StoreFaultOf(failure), EStoreFault::DiskFull);
    EXPECT_EQ(ExceptionMessageText(failure), DiskFullText());
    user->OpenUserData();
    ExpectRows(before);
}

// The disk fills while the goods fetched are about to be stored: the run stops with the full disk's text
// (not a list of per-goods failures, nor the batch's COMMIT), and the goods it had keep their rows.
TEST_F(ProgramOnAFullDiskTest, ADownloadThatCannotStoreItsGoodsTellsTheFullDiskAndKeepsEveryRow) {
    UseShop(12);
    auto first = MakeRun();
    ASSERT_TRUE(RunDownload(*first));
    QString code;
    const std::vector<ZopItemIdRecord> shop = ListShop(code);
    ASSERT_GE(shop.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        ChangeItem(shop[i].num_iid, {{"title", QStringLiteral("满盘 改过的宝贝 %1").arg(i).toStdString()}});
    const test::StoredRows before = RowsOnTheDisk();

    CFillsTheDiskOnTheWay goods(*webKiss);
    CDownloadRun run(*user, goods, *webKiss);
    run.Criteria.TimeFrom = 0;
    run.Criteria.TimeTo = 4102444800;
    ASSERT_TRUE(RunDownload(run));
    EXPECT_TRUE(goods.Filled());
    EXPECT_GT(fulldisk::RefusedWrites(), 0);
    EXPECT_EQ(run.ResultText(), DiskFullText());
    EXPECT_EQ(run.Stored.load(), 0);
    fulldisk::SetFull(false);
    ExpectRows(before);
}

// The disk fills as the first goods is about to be published: its intent cannot be recorded, so nothing is
// sent; the run stops with the full disk's text and the goods stays as it was, still marked for upload.
TEST_F(ProgramOnAFullDiskTest, AnUploadThatCannotRecordItsIntentSendsNothingAndTellsTheFullDisk) {
    UseShop(12);
    MakeErrorGroupAndDustbin();
    const int64_t a = AddGoodsToUpload(QStringLiteral("满盘 上传 甲"), 0);
    const int64_t b = AddGoodsToUpload(QStringLiteral("满盘 上传 乙"), 1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const test::StoredRows before = RowsOnTheDisk();

    std::vector<int64_t> rowIds;
    user->GetToUploadGoods(rowIds);
    ASSERT_EQ(rowIds.size(), 2u);
    std::vector<SGoodsUploadStruct> records;
    user->GetGoodsUploadStruct(rowIds, records);
    CFillsTheDiskOnTheWay goods(*webKiss);
    CUploadRun run(*user, goods, records);
    bool storeFailureShown = false;
    run.StoreFailed = [&] { storeFailureShown = true; };
    Sandbox().ClearRequests();
    const SUploadSpace space{0, 0, 100 << 20, 100 << 20};
    ASSERT_TRUE(RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run.Run(space); }));
    EXPECT_TRUE(goods.Filled());
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty()) << "an item was added whose intent was not recorded";
    EXPECT_EQ(run.Uploaded(), 0);
    EXPECT_TRUE(run.EndMessage().endsWith(DiskFullText())) << run.EndMessage().toStdString();
    EXPECT_EQ(run.RowTexts()[0], DiskFullText());
    EXPECT_TRUE(run.RowTexts()[1].isEmpty()) << "the run went on after the disk was full";
    EXPECT_FALSE(storeFailureShown);
    fulldisk::SetFull(false);
    ExpectRows(before);
    std::vector<int64_t> stillMarked;
    user->GetToUploadGoods(stillMarked);
    EXPECT_EQ(stillMarked.size(), 2u);
}

}  // namespace

}  // namespace live
