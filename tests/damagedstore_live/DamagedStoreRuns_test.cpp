// A member store with one damaged goods page (a bit flipped on the disk, so the page's seal fails) under
// the real download and upload runs against the stand-in: a row that could not be read is never taken for
// one that is not there. The download stops with the damaged-page text and adds no row; the upload sends
// the goods on sound pages and reports them as what they are, and a marked goods on the damaged page fails
// alone with the damaged store's text; the damaged page is left as it was.

#include "tests/damagedstore_live/DamagedShopFixture.h"

#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "goodssync/UploadRun.h"

#include <QFileInfo>

#include <functional>
#include <map>
#include <set>

namespace live {

namespace {

using DamagedStoreRunsTest = DamagedShopTest;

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
    // The tables' rows are held here: a loop over a member of the temporary they came in would read freed nodes.
    const auto after = test::GoodsTablesRows(Store());
    std::set<int64_t> goodsRows;
    for (const auto& [rowId, row] : after.at(QStringLiteral("Goods")))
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

    ExpectPageUntouchedAndUploaded({a, b});
}

// One of the goods marked for upload lies on the damaged page. The one read of the whole list fails there;
// the list read goods by goods keeps that goods by its row id, with nothing taken for "not there", and the
// others with their titles. The run sends nothing for it and fails it with the damaged store's text, the
// goods on sound pages go up and are reported uploaded, and the end names the repair.
TEST_F(DamagedStoreRunsTest, AMarkedGoodsOnADamagedPageFailsAloneWhileTheGoodsOnSoundPagesGoUp) {
    UseShop(40);
    MakeErrorGroupAndDustbin();
    const QString titleA = QStringLiteral("损坏页外 上传 甲");
    const QString titleB = QStringLiteral("损坏页外 上传 乙");
    const int64_t a = AddGoodsToUpload(titleA, 0);
    const int64_t b = AddGoodsToUpload(titleB, 1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int64_t damaged = 0;
    DamageAGoodsLeafOfTheShop(40, [&] {
        ASSERT_FALSE(onDamagedPage.empty());
        damaged = *onDamagedPage.begin();
        // Marked for upload as the editor marks a changed goods.
        Store().GetThreadConnection().Exec(
            QStringLiteral("UPDATE Goods SET SyncStatus = 1 WHERE rowid = %1").arg(damaged));
    });
    ASSERT_GT(damaged, 0);
    ASSERT_EQ(onDamagedPage.count(a) + onDamagedPage.count(b), 0u);

    std::vector<int64_t> rowIds;
    user->GetToUploadGoods(rowIds);
    ASSERT_EQ(std::set<int64_t>(rowIds.begin(), rowIds.end()), (std::set<int64_t>{a, b, damaged}));
    std::vector<SGoodsUploadStruct> whole;
    try {
        user->GetGoodsUploadStruct(rowIds, whole);
        ADD_FAILURE() << "the list's one query did not meet the damaged page";
    } catch (const CXException& failure) {
        EXPECT_EQ(StoreFaultOf(failure), EStoreFault::Damaged);
    }

    const SUploadList list = ReadUploadList(*user, rowIds);
    EXPECT_EQ(list.Unreadable, std::set<int64_t>{damaged});
    ASSERT_EQ(list.Records.size(), 3u);
    std::map<int64_t, int32_t> positionOf;
    for (size_t i = 0; i < list.Records.size(); ++i) {
        positionOf[list.Records[i].RowId] = int32_t(i);
        if (i > 0) {
            EXPECT_LT(list.Records[i - 1].RowId, list.Records[i].RowId) << "the order of the whole list";
        }
    }
    ASSERT_EQ(positionOf.size(), 3u);
    EXPECT_EQ(list.Records[size_t(positionOf[a])].Title, titleA);
    EXPECT_EQ(list.Records[size_t(positionOf[b])].Title, titleB);
    EXPECT_TRUE(list.Records[size_t(positionOf[damaged])].Title.isEmpty());

    CUploadRun run(*user, *webKiss, list.Records);
    Sandbox().ClearRequests();
    const SUploadSpace space{0, 0, 100 << 20, 100 << 20};
    ASSERT_TRUE(RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run.Run(space); }));

    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 2u);
    EXPECT_EQ(MethodRequests("zanvel.item.vip.update").size(), 0u) << "the goods on the damaged page was sent";
    EXPECT_EQ(run.Uploaded(), 2) << run.EndMessage().toStdString();
    EXPECT_EQ(run.Failed(), 1);
    std::vector<int32_t> states(3, UploadRowUploaded);
    states[size_t(positionOf[damaged])] = UploadRowFailed;
    EXPECT_EQ(run.RowStates(), states);
    EXPECT_EQ(run.RowTexts()[size_t(positionOf[damaged])], DamagedText());
    EXPECT_EQ(run.EndMessage(),
              FormatStringText(&SStringTexts::UploadSucceedMsg, {2, 1}) + QStringLiteral("\n") + DamagedText());

    ExpectPageUntouchedAndUploaded({a, b});
}

}  // namespace

}  // namespace live
