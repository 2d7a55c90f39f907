// A member store with one damaged goods page (a bit flipped on the disk, so the page's seal fails) under
// the real download and upload runs against the stand-in: a row that could not be read is never taken for
// one that is not there. The download stops with the damaged-page text and adds no row; the upload sends
// the goods on sound pages and reports them as what they are; the damaged page is left as it was.

#include "tests/damagedstore_live/StoreFiles.h"
#include "tests/goodssync_live/SyncFixture.h"

#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "goodssync/UploadRun.h"

#include <QFileInfo>

#include <set>

namespace live {

namespace {

class DamagedStoreRunsTest : public SyncTest {
protected:
    QString StorePath() { return CAppPathes::instance().GetUserFolder(kSeller) + QStringLiteral("User4.db"); }

    // Downloads the whole shop, then flips a bit in the middle one of the Goods table's leaf pages with
    // the stores closed, and opens them again: the page is read from the disk from then on.
    void DamageAGoodsLeafOfTheShop(int items) {
        auto first = MakeRun();
        ASSERT_TRUE(RunDownload(*first));
        ASSERT_EQ(first->Stored.load(), items);
        const std::vector<uint32_t> leaves = test::TableLeafPages(Store(), QStringLiteral("Goods"));
        ASSERT_GE(leaves.size(), 3u) << "the shop fills too few pages";
        damagedPage = leaves[leaves.size() / 2];
        pageSize = test::StorePageSize(Store());
        before = test::GoodsTablesRows(Store());
        user->CloseUserData();
        soundPage = test::PageOnDisk(StorePath(), damagedPage, pageSize);
        for (const int64_t rowId : test::LeafRowids(test::PlainStoreFile(StorePath()), damagedPage))
            onDamagedPage.insert(rowId);
        damagedBytes = test::DamagePageOnDisk(StorePath(), damagedPage, pageSize);
        user->OpenUserData();
    }

    // With the stores closed: the damaged page is as the damage left it (nothing wrote over it), then it
    // gets its sound bytes back, and the store, opened again, must be whole with exactly the rows given.
    void ExpectPageUntouchedAndRows(const test::StoredRows& expected) {
        user->CloseUserData();
        EXPECT_EQ(test::PageOnDisk(StorePath(), damagedPage, pageSize), damagedBytes) << "the damaged page was written";
        test::PutPageOnDisk(StorePath(), damagedPage, pageSize, soundPage);
        user->OpenUserData();
        EXPECT_EQ(Store().GetThreadConnection().Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(),
                  QStringLiteral("ok"));
        const test::StoredRows now = test::GoodsTablesRows(Store());
        for (const auto& [table, rows] : expected) {
            SCOPED_TRACE(table.toStdString());
            ASSERT_TRUE(now.count(table));
            EXPECT_EQ(now.at(table).size(), rows.size());
            EXPECT_TRUE(now.at(table) == rows) << "rows changed";
        }
    }

    uint32_t damagedPage = 0;
    std::set<int64_t> onDamagedPage;
    int64_t pageSize = 0;
    test::StoredRows before;
    QByteArray soundPage;
    QByteArray damagedBytes;
};

QString DamagedText() { return QString::fromUtf16(kDamagedStoreText); }

// The run's read of the local row of an item on the damaged page fails: it is not "no local goods", so no
// second row is added for the item; the run stops with the text that names the repair.
TEST_F(DamagedStoreRunsTest, ADownloadOverADamagedGoodsPageStopsWithItsTextAndAddsNoRow) {
    UseShop(40);
    DamageAGoodsLeafOfTheShop(40);
    ASSERT_FALSE(onDamagedPage.empty());
    Sandbox().ClearRequests();
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(run->ResultText(), DamagedText());
    EXPECT_TRUE(run->ResultText().contains(QStringLiteral("Mendora")));
    EXPECT_EQ(run->Stored.load(), 0);
    EXPECT_EQ(ItemRequests(), 0u) << "an item whose row could not be read was fetched as a new one";
    ExpectPageUntouchedAndRows(before);

    // A forced download over the same damage stops the same way: no row is added for an item whose row
    // could not be read.
    user->CloseUserData();
    test::DamagePageOnDisk(StorePath(), damagedPage, pageSize);
    user->OpenUserData();
    CDownloadRun force(*user, *webKiss, *webKiss);
    QString code;
    for (const ZopItemIdRecord& item : ListShop(code)) {
        SDownloadResultEntry entry;
        entry.State = DownloadRowTicked;
        entry.PositionCode = GoodsPositionSelling;
        entry.ServerId = item.iid;
        entry.NumberId = item.num_iid;
        force.Results.AddConflict(entry);
    }
    ASSERT_TRUE(RunForce(force));
    EXPECT_EQ(force.ResultText(), DamagedText());
    user->CloseUserData();
    EXPECT_EQ(test::PageOnDisk(StorePath(), damagedPage, pageSize), damagedBytes) << "the damaged page was written";
    test::PutPageOnDisk(StorePath(), damagedPage, pageSize, soundPage);
    user->OpenUserData();
    std::set<int64_t> goodsRows;
    for (const auto& [rowId, row] : test::GoodsTablesRows(Store()).at(QStringLiteral("Goods")))
        goodsRows.insert(rowId);
    std::set<int64_t> goodsRowsBefore;
    for (const auto& [rowId, row] : before.at(QStringLiteral("Goods")))
        goodsRowsBefore.insert(rowId);
    EXPECT_EQ(goodsRows, goodsRowsBefore);
}

// The goods marked for upload sit on sound pages; the damaged page holds goods of the shop that a step
// after the publication reads. Every new goods goes up once, keeps its ids, and is reported uploaded, not
// failed; the end of the run names the repair.
TEST_F(DamagedStoreRunsTest, AnUploadBesideADamagedGoodsPageSendsTheGoodsOnSoundPagesAndReportsThemAsUploaded) {
    UseShop(40);
    MakeErrorGroupAndDustbin();
    const int64_t a = AddGoodsToUpload(QStringLiteral("损坏页旁 上传 甲"), 0);
    const int64_t b = AddGoodsToUpload(QStringLiteral("损坏页旁 上传 乙"), 1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    DamageAGoodsLeafOfTheShop(40);
    ASSERT_EQ(onDamagedPage.count(a) + onDamagedPage.count(b), 0u);

    std::vector<int64_t> rowIds;
    user->GetToUploadGoods(rowIds);
    ASSERT_EQ(rowIds.size(), 2u);
    std::vector<SGoodsUploadStruct> records;
    user->GetGoodsUploadStruct(rowIds, records);
    CUploadRun run(*user, *webKiss, records);
    Sandbox().ClearRequests();
    const SUploadSpace space{0, 0, 100 << 20, 100 << 20};
    ASSERT_TRUE(RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run.Run(space); }));

    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 2u);
    EXPECT_EQ(run.Uploaded(), 2) << run.EndMessage().toStdString();
    EXPECT_EQ(run.Failed(), 0);
    EXPECT_EQ(run.RowStates(), (std::vector<int32_t>{UploadRowUploaded, UploadRowUploaded}));
    EXPECT_TRUE(run.EndMessage().startsWith(FormatStringText(&SStringTexts::UploadSucceedMsg, {2, 0})))
        << run.EndMessage().toStdString();

    user->CloseUserData();
    EXPECT_EQ(test::PageOnDisk(StorePath(), damagedPage, pageSize), damagedBytes) << "the damaged page was written";
    test::PutPageOnDisk(StorePath(), damagedPage, pageSize, soundPage);
    user->OpenUserData();
    for (const int64_t rowId : {a, b}) {
        const SGoodsRecord goods = StoredGoods(rowId);
        EXPECT_FALSE(goods.ServerId.isEmpty()) << rowId;
        EXPECT_GT(goods.NumberId, 0) << rowId;
    }
    // The goods of the damaged page are as they were.
    const test::StoredRows now = test::GoodsTablesRows(Store());
    for (const auto& [rowId, row] : before.at(QStringLiteral("Goods")))
        if (onDamagedPage.count(rowId)) {
            EXPECT_TRUE(now.at(QStringLiteral("Goods")).at(rowId) == row) << rowId;
        }
}

}  // namespace

}  // namespace live
