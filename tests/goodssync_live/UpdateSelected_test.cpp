// The update of selected goods against the stand-in: goods read again over their local rows, a failing
// one left as it was with its reason in the end text, deleted goods detached and put into the Dustbin from the online
// groups only, a renewed session, and cancelling.

#include "SyncFixture.h"

#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/SystemErrorText.h"
#include "goodssync/UpdateSelectedRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <set>

namespace live {

namespace {

class UpdateSelectedTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        UseShop(3);
        QString code;
        items = ListShop(code);
        ASSERT_EQ(items.size(), 3u);
    }
    // The three goods, stored locally in the group as downloaded earlier, with the seller's title.
    void StoreLocally(IGoodsGroup& group) {
        for (const ZopItemIdRecord& item : items)
            rowIds.push_back(
                AddLocalGoods(group, item.iid, item.num_iid, item.modified, 200, QStringLiteral("旧标题")));
    }
    std::unique_ptr<CUpdateSelectedRun> Run(std::vector<int64_t> ids) {
        auto update = std::make_unique<CUpdateSelectedRun>(*user, *webKiss, std::move(ids));
        update->Progress = [this](int32_t total, int32_t done) { progress.emplace_back(total, done); };
        CUpdateSelectedRun* raw = update.get();
        RunSyncWorker(QStringLiteral("UpdateSelectedItemsDlg"), [raw] { raw->Run(); });
        return update;
    }

    std::vector<ZopItemIdRecord> items;
    std::vector<int64_t> rowIds;
    std::vector<std::pair<int32_t, int32_t>> progress;
};

TEST_F(UpdateSelectedTest, TheSecondOfThreeFailingIsNotedOnItsGoodsAndTheOthersAreReadAgain) {
    StoreLocally(*user->GetOnlineStorageGroup());
    ChangeItem(items[0].num_iid, {{"title", "市场上改过的标题"}});
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.item.get"},
              {"code", 530},
              {"sub_msg", "商品被锁定"},
              {"after", 2}});
    const auto update = Run(rowIds);
    EXPECT_EQ(update->Result(), UpdateSelectedSomeFailed);
    EXPECT_EQ(update->Updated(), 2);
    // The counts, then why the goods failed.
    EXPECT_EQ(update->ResultMessage(),
              QStringLiteral("宝贝更新结束，共3条，成功2条，失败1条。\n更新没有成功，原因是:商品被锁定"));
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {3, 2}, {3, 3}}));
    const SGoodsRecord first = StoredGoods(rowIds[0]);
    EXPECT_EQ(first.Title, QStringLiteral("市场上改过的标题"));
    EXPECT_EQ(first.UploadStatus, 100);
    // The goods whose read failed is left as it was: still the seller's change waiting for upload.
    const SGoodsRecord second = StoredGoods(rowIds[1]);
    EXPECT_EQ(second.Title, QStringLiteral("旧标题"));
    EXPECT_EQ(second.UploadStatus, 200);
    EXPECT_EQ(second.UploadFailedMsg, QString());
    // Each goods went into the group of its marketplace state.
    const SGoodsRecord market = StoredGoods(rowIds[2]);
    const QString expected =
        market.ApproveStatus == 0 ? user->GetOnlineSellingGroup()->GetId() : user->GetOnlineStorageGroup()->GetId();
    EXPECT_EQ(GroupOf(rowIds[2]), expected);
}

TEST_F(UpdateSelectedTest, AFailedReadLeavesAnUnchangedGoodsAsItWasSoTheNextDownloadRefreshesIt) {
    // The three goods as downloaded earlier and not changed since by the seller.
    for (const ZopItemIdRecord& item : items)
        rowIds.push_back(AddLocalGoods(*user->GetOnlineStorageGroup(), item.iid, item.num_iid,
                                       QStringLiteral("2001-01-01 00:00:00"), 100, QStringLiteral("旧标题")));
    ChangeItem(items[1].num_iid, {{"title", "市场上改过的标题"}});
    // Every read of the second goods meets a proxy that is down, whatever the transport tries again.
    AddFault({{"kind", "http_status"}, {"method", "zanvel.item.get"}, {"status", 503}, {"count", -1}});
    const auto update = Run({rowIds[1]});
    EXPECT_EQ(update->Result(), UpdateSelectedSomeFailed);
    EXPECT_EQ(update->Updated(), 0);
    const QString text = update->ResultMessage();
    EXPECT_TRUE(text.startsWith(QStringLiteral("宝贝更新结束，共1条，成功0条，失败1条。\n更新没有成功，原因是:")))
        << text.toStdString();
    const SGoodsRecord kept = StoredGoods(rowIds[1]);
    EXPECT_EQ(kept.UploadStatus, 100);
    EXPECT_EQ(kept.UploadFailedMsg, QString());
    EXPECT_EQ(kept.Title, QStringLiteral("旧标题"));

    // The marketplace answers again: the download takes the goods for unchanged locally and refreshes it.
    Sandbox().ClearFaults();
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(run->OpenConflicts.load(), 0);
    EXPECT_FALSE(run->ConflictsPresent.load());
    EXPECT_EQ(StoredGoods(rowIds[1]).Title, QStringLiteral("市场上改过的标题"));
    EXPECT_EQ(StoredGoods(rowIds[1]).UploadStatus, 100);
}

TEST_F(UpdateSelectedTest, DeletedGoodsOfAnOnlineGroupGoToTheDustbinWithoutIdsWhileOneOfTheSellersOwnGroupStays) {
    IGoodsGroup* own = user->GetStockGroup()->AddChildGroup(QStringLiteral("我的分组"), QString());
    ASSERT_TRUE(own);
    rowIds.push_back(
        AddLocalGoods(*user->GetOnlineStorageGroup(), items[0].iid, items[0].num_iid, items[0].modified, 100));
    rowIds.push_back(AddLocalGoods(*own, items[1].iid, items[1].num_iid, items[1].modified, 100));
    DeleteItem(items[0].num_iid, "deleted");
    DeleteItem(items[1].num_iid, "missing");
    const auto update = Run(rowIds);
    EXPECT_EQ(update->Result(), UpdateSelectedSomeFailed);
    std::vector<int64_t> deleted;
    for (const auto& [rowId, group] : update->DeletedGoods())
        deleted.push_back(rowId);
    EXPECT_EQ(deleted, rowIds);

    EXPECT_EQ(GroupOf(rowIds[0]), user->GetDustbinGroup()->GetId());
    const SGoodsRecord gone = StoredGoods(rowIds[0]);
    EXPECT_EQ(gone.ServerId, QString());
    EXPECT_EQ(gone.NumberId, 0);
    EXPECT_EQ(gone.SyncStatus, 0);

    EXPECT_EQ(GroupOf(rowIds[1]), own->GetId());
    EXPECT_EQ(StoredGoods(rowIds[1]).NumberId, items[1].num_iid);
}

TEST_F(UpdateSelectedTest, ARenewedSessionRepeatsTheFetchOnceAndTheGoodsIsUpdated) {
    StoreLocally(*user->GetOnlineStorageGroup());
    const std::vector<int64_t> one = {rowIds[0]};
    // The fetch meets an ended session twice in a row (the transport renews and sends once itself): the
    // run's renewal lets the repeated fetch through.
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.item.get"},
              {"code", 27},
              {"msg", "Invalid session"},
              {"count", 2}});
    validations = 0;
    const auto update = Run(one);
    EXPECT_EQ(update->Result(), UpdateSelectedDone) << update->ResultMessage().toStdString();
    EXPECT_EQ(update->Updated(), 1);
    EXPECT_EQ(StoredGoods(rowIds[0]).UploadStatus, 100);
    EXPECT_EQ(validations, 2);  // the run's own check and the renewal
    EXPECT_EQ(ItemRequests(), 3u);
}

TEST_F(UpdateSelectedTest, CancelledBeforeTheNextGoodsItEndsWithTheCancelTextAndKeepsWhatWasStored) {
    StoreLocally(*user->GetOnlineStorageGroup());
    auto update = std::make_unique<CUpdateSelectedRun>(*user, *webKiss, rowIds);
    CUpdateSelectedRun* raw = update.get();
    update->Progress = [raw](int32_t, int32_t done) {
        if (done == 1)
            raw->Cancel = true;
    };
    RunSyncWorker(QStringLiteral("UpdateSelectedItemsDlg"), [raw] { raw->Run(); });
    EXPECT_EQ(update->Result(), UpdateSelectedCancelled);
    EXPECT_EQ(update->ResultMessage(), QStringLiteral("更新没有成功，原因是：更新被您取消"));
    EXPECT_EQ(update->Updated(), 1);
    EXPECT_EQ(StoredGoods(rowIds[0]).UploadStatus, 100);
    EXPECT_EQ(StoredGoods(rowIds[1]).UploadStatus, 200);
}

// A disk without room under a picture file of the second goods (the kernel's full device standing at its
// name) stops the update there with the file and the disk's reason: the first goods keeps what was read
// for it, the third is not read, and no goods is failed by its picture's address.
TEST_F(UpdateSelectedTest, AFullDiskUnderAPictureFileStopsTheUpdateWithTheFileAndTheDisksReason) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no full device";
    StoreLocally(*user->GetOnlineStorageGroup());
    std::vector<std::set<QString>> names;
    for (const ZopItemIdRecord& item : items) {
        const SDownloaded d = Download(item.iid, item.num_iid);
        std::set<QString> own;
        for (const SPicUnit& picture : d.pictures)
            own.insert(picture.Name);
        names.push_back(own);
    }
    QString aimed;
    for (const QString& name : names[1])
        if (!names[0].count(name) && !names[2].count(name))
            aimed = name;
    ASSERT_FALSE(aimed.isEmpty()) << "the second goods has no picture of its own";
    const QString path = GetGoodsPictureFile(kSeller, aimed);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::symlink("/dev/full", QFile::encodeName(path).constData()), 0);

    const auto update = Run(rowIds);
    EXPECT_EQ(update->Result(), UpdateSelectedException);
    EXPECT_TRUE(update->ErrorText().contains(QDir::toNativeSeparators(path))) << update->ErrorText().toStdString();
    EXPECT_TRUE(update->ErrorText().contains(SystemErrorText(ENOSPC))) << update->ErrorText().toStdString();
    EXPECT_TRUE(update->ErrorText().contains(QString::fromUtf16(kStoreDiskFullText)));
    EXPECT_EQ(update->Updated(), 1);
    EXPECT_NE(StoredGoods(rowIds[0]).Title, QStringLiteral("旧标题"));
    for (const int64_t rowId : {rowIds[1], rowIds[2]}) {
        const SGoodsRecord left = StoredGoods(rowId);
        EXPECT_EQ(left.Title, QStringLiteral("旧标题"));
        EXPECT_EQ(left.UploadFailedMsg, QString());
    }
}

}  // namespace

}  // namespace live
