// The forced download of ticked conflicts against the stand-in: a conflict overwritten with the
// marketplace's copy, one that fails and stays a conflict, one whose local goods went meanwhile, and
// the ticking of the rows and the header.

#include "SyncFixture.h"

#include "common/MainLanguage.h"

#include <QDateTime>

namespace live {

namespace {

class ForceDownloadTest : public SyncTest {
protected:
    // Three goods changed locally become three conflicts of a download run.
    void SetUp() override {
        SyncTest::SetUp();
        UseShop(3);
        QString code;
        items = ListShop(code);
        ASSERT_EQ(items.size(), 3u);
        for (const ZopItemIdRecord& item : items) {
            const QString older = QDateTime::fromString(item.modified, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                      .addSecs(-30)
                                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            rowIds.push_back(AddLocalGoods(*user->GetStockGroup(), item.iid, item.num_iid, older, 200,
                                           QStringLiteral("本地改过的宝贝")));
        }
        run = MakeRun();
        ASSERT_TRUE(RunDownload(*run));
        ASSERT_EQ(run->Results.RowCount(), 3);
        ASSERT_EQ(run->OpenConflicts.load(), 3);
        run->Results.SetHeaderCheck(DownloadHeaderUnchecked);
    }

    // The row of a goods by its row id.
    int32_t RowOf(int64_t rowId) {
        for (int32_t row = 0; row < run->Results.RowCount(); ++row) {
            SDownloadResultEntry entry;
            if (run->Results.EntryAtRow(row, entry) && entry.RowId == rowId)
                return row;
        }
        return -1;
    }
    SDownloadResultEntry Entry(int64_t rowId) {
        SDownloadResultEntry entry;
        run->Results.EntryAtRow(RowOf(rowId), entry);
        return entry;
    }

    std::vector<ZopItemIdRecord> items;
    std::vector<int64_t> rowIds;
    std::unique_ptr<CDownloadRun> run;
};

TEST_F(ForceDownloadTest, OverwritesTickedConflictsKeepsAFailingOneAndListsAVanishedOneAsFailed) {
    const QString strings = CMainLanguage::BuiltIn().Strings.DownloadSuccessful;
    // The first succeeds, the second fails on the marketplace, the third's local goods is deleted.
    for (const int64_t rowId : rowIds)
        ASSERT_TRUE(run->Results.ToggleRow(RowOf(rowId)));
    ASSERT_EQ(run->Results.TickedCount(), 3);
    Store().DeleteGoods({rowIds[2]});
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.item.get"},
              {"code", 530},
              {"sub_msg", "商品被锁定"},
              {"after", RowOf(rowIds[1]) + 1}});
    struct SView : IDownloadView {
        std::vector<int32_t> changed;
        void ShowResultList() override {}
        void RowChanged(int32_t key) override { changed.push_back(key); }
    } view;
    run->SetView(&view);
    ASSERT_TRUE(RunForce(*run));

    const SDownloadResultEntry done = Entry(rowIds[0]);
    EXPECT_EQ(done.State, DownloadRowPlain);
    EXPECT_EQ(done.Message, strings);
    EXPECT_EQ(done.Title, MarketItem(items[0].num_iid).title);
    const SGoodsRecord stored = StoredGoods(rowIds[0]);
    EXPECT_EQ(stored.UploadStatus, 100);
    EXPECT_EQ(stored.Title, MarketItem(items[0].num_iid).title);

    const SDownloadResultEntry failed = Entry(rowIds[1]);
    EXPECT_EQ(failed.State, DownloadRowUnticked);
    EXPECT_EQ(failed.Message, QStringLiteral("商品被锁定"));
    EXPECT_EQ(StoredGoods(rowIds[1]).UploadStatus, 200);

    const SDownloadResultEntry gone = Entry(rowIds[2]);
    EXPECT_EQ(gone.State, DownloadRowPlain);
    EXPECT_EQ(gone.Message, CMainLanguage::BuiltIn().Messages.DownloadLocalGoodsGone);

    EXPECT_EQ(run->ForceDownloaded.load(), 1);
    EXPECT_EQ(run->ForceFailed.load(), 2);
    EXPECT_EQ(run->Results.TickedCount(), 0);
    EXPECT_EQ(run->OpenConflicts.load(), 1);  // the failed one stays to be forced
    EXPECT_EQ(run->Processed.load(), 3);
    EXPECT_EQ(view.changed.size(), 3u);
    // The summary comes although a local goods had gone.
    EXPECT_EQ(run->ResultText(), QStringLiteral("下载宝贝完成，共成功下载1个宝贝，失败2个。"));

    // Ticked again and forced with success, the last conflict is resolved.
    ASSERT_TRUE(run->Results.ToggleRow(RowOf(rowIds[1])));
    run->PrepareForceDownload();
    EXPECT_EQ(run->Total.load(), 1);
    ASSERT_TRUE(RunSyncWorker(QStringLiteral("DownloadGoodsDlg"), [this] { run->ForceDownload(); }));
    EXPECT_EQ(Entry(rowIds[1]).State, DownloadRowPlain);
    EXPECT_EQ(run->OpenConflicts.load(), 0);
    EXPECT_EQ(StoredGoods(rowIds[1]).UploadStatus, 100);
}

TEST_F(ForceDownloadTest, AFetchThatRaisesFailsItsRowWithTheErrorAndNeverTakesTheCodeOfTheRowBefore) {
    // The first row's fetch succeeds; every fetch after it is refused by the transport and raises.
    run->Results.ToggleRow(0);
    run->Results.ToggleRow(1);
    AddFault({{"kind", "http_status"}, {"status", 500}, {"method", "zanvel.item.get"}, {"after", 2}, {"count", -1}});
    ASSERT_TRUE(RunForce(*run));
    SDownloadResultEntry first;
    SDownloadResultEntry second;
    ASSERT_TRUE(run->Results.EntryAtRow(0, first));
    ASSERT_TRUE(run->Results.EntryAtRow(1, second));
    EXPECT_EQ(first.State, DownloadRowPlain);
    EXPECT_EQ(second.State, DownloadRowUnticked);
    EXPECT_TRUE(second.Message.contains(QStringLiteral("HTTPCTLERR"))) << second.Message.toStdString();
    // The second goods keeps the seller's changes.
    EXPECT_EQ(StoredGoods(second.RowId).UploadStatus, 200);
    EXPECT_EQ(StoredGoods(second.RowId).Title, QStringLiteral("本地改过的宝贝"));
    EXPECT_EQ(run->ForceDownloaded.load(), 1);
    EXPECT_EQ(run->ForceFailed.load(), 1);
}

TEST_F(ForceDownloadTest, TheHeaderTicksAndUnticksEveryConflictWhileFailuresNeverGetABox) {
    SDownloadResultEntry failure;
    failure.Message = QStringLiteral("失败");
    run->Results.AddFailure(failure);
    ASSERT_TRUE(run->Results.ToggleHeader());
    EXPECT_EQ(run->Results.HeaderCheck(), DownloadHeaderChecked);
    EXPECT_EQ(run->Results.TickedCount(), 3);
    SDownloadResultEntry plain;
    ASSERT_TRUE(run->Results.EntryAtRow(3, plain));
    EXPECT_EQ(plain.State, DownloadRowPlain);
    EXPECT_FALSE(run->Results.ToggleRow(3));
    ASSERT_TRUE(run->Results.ToggleHeader());
    EXPECT_EQ(run->Results.HeaderCheck(), DownloadHeaderUnchecked);
    EXPECT_EQ(run->Results.TickedCount(), 0);
    // Only ticked rows are fetched: none.
    Sandbox().ClearRequests();
    ASSERT_TRUE(RunForce(*run));
    EXPECT_EQ(ItemRequests(), 0u);
}

TEST_F(ForceDownloadTest, CancelledItStopsBeforeTheNextRowAndSaysSo) {
    for (const int64_t rowId : rowIds)
        run->Results.ToggleRow(RowOf(rowId));
    run->PrepareForceDownload();
    run->Cancel = true;
    ASSERT_TRUE(RunSyncWorker(QStringLiteral("DownloadGoodsDlg"), [this] { run->ForceDownload(); }));
    EXPECT_EQ(run->ResultText(), QStringLiteral("强制下载已被取消,共成功下载0个宝贝，失败0个。"));
    EXPECT_EQ(run->Results.TickedCount(), 3);  // the dialog unticks what the worker did not reach
}

}  // namespace

}  // namespace live
