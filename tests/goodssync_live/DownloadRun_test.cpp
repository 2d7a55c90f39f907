// The goods download run against the stand-in: the per-goods decision, the lists by position with their
// pauses, the limits on the goods count, the order of the result rows, the group a goods ends in, a
// session that ends during the run, a failing list page, cancelling, and the pictures of a download.

#include "SyncFixture.h"

#include "common/AppPathes.h"
#include "common/DateTime.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "goodssync/GoodsBatchStore.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace live {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString SecondsBefore(const QString& time, int64_t seconds) {
    return QDateTime::fromString(time, kTimeFormat).addSecs(-seconds).toString(kTimeFormat);
}

QString Text(QString SStringTexts::*key) { return CMainLanguage::BuiltIn().Strings.*key; }

class DownloadRunTest : public SyncTest {
protected:
    // The sizes of the three position lists added up, as a download of all positions adds them.
    int32_t ListedTotal(int32_t position) {
        std::vector<ZopItemIdRecord> items;
        int32_t total = 0;
        QString code, message;
        webKiss->GetGoodsList(QString(), QString(), position, 0, 4102444800, QString(), items, total, code, message);
        return total;
    }
    int32_t ListedTogether() { return ListedTotal(1) + ListedTotal(2) + ListedTotal(3); }
    std::vector<ZopItemIdRecord> Shop() {
        QString code;
        return ListShop(code);
    }
};

TEST_F(DownloadRunTest, DecidesByTheLocalRowItsTimeAndItsUploadState) {
    UseShop(10);
    const std::vector<ZopItemIdRecord> items = Shop();
    ASSERT_GE(items.size(), 9u);
    struct SCase {
        const char* name;
        bool local;
        int64_t secondsOlder;  // -1: no time
        int32_t uploadStatus;
        bool force;
        bool download;
        bool conflict;
        bool unchanged;
    };
    const SCase cases[] = {
        {"no row", false, 0, 100, false, true, false, false},
        {"empty time", true, -1, 100, false, true, false, false},
        {"same time", true, 0, 100, false, false, false, true},
        {"one second older", true, 1, 100, false, true, false, false},
        {"changed locally", true, 1, 200, false, false, true, false},
        {"changed locally, same time", true, 0, 200, false, false, true, false},
        {"upload failed", true, 1, 300, false, false, true, false},
        {"changed locally, forced", true, 1, 200, true, true, false, false},
        {"same time, forced", true, 0, 100, true, true, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const ZopItemIdRecord& item = items[i];
        int64_t rowId = 0;
        if (c.local)
            rowId = AddLocalGoods(*user->GetOnlineSellingGroup(), item.iid, item.num_iid,
                                  c.secondsOlder < 0 ? QString() : SecondsBefore(item.modified, c.secondsOlder),
                                  c.uploadStatus);
        auto run = MakeRun();
        run->PrepareDownload();
        run->Criteria.Force = c.force;
        SGoodsDownloadInfo info;
        EXPECT_EQ(run->NeedDownload(item, GoodsPositionStorage, info), c.download);
        EXPECT_EQ(info.RowId, rowId);
        EXPECT_EQ(run->Results.RowCount(), c.conflict ? 1 : 0);
        EXPECT_EQ(run->Failed.load(), c.conflict ? 1 : 0);
        EXPECT_EQ(run->OpenConflicts.load(), c.conflict ? 1 : 0);
        EXPECT_EQ(run->ConflictsPresent.load(), c.conflict);
        EXPECT_EQ(run->Succeeded.load(), c.unchanged ? 1 : 0);
        if (c.conflict) {
            SDownloadResultEntry entry;
            ASSERT_TRUE(run->Results.EntryAtRow(0, entry));
            EXPECT_EQ(entry.Message, Text(&SStringTexts::LocalGoodsChanged));
            EXPECT_EQ(entry.State, DownloadRowUnticked);
            EXPECT_EQ(entry.NumberId, item.num_iid);
            EXPECT_EQ(entry.RowId, rowId);
            EXPECT_EQ(entry.PositionCode, GoodsPositionStorage);
            EXPECT_EQ(entry.Title, QStringLiteral("本地宝贝"));
        }
    }
}

TEST_F(DownloadRunTest, AllPositionsAskForTheThreeListsInOrderAndStoreEachGoodsIntoItsPositionsGroup) {
    UseShop(12);
    SetSyncPauses({});  // the program's pauses, recorded rather than waited
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(ListedPositions(), (std::vector<std::string>{"onsale", "instock", "irregular"}));
    EXPECT_EQ(Pauses(), (std::vector<uint32_t>{2000, 1000}));
    EXPECT_EQ(run->Total.load(), 12);
    EXPECT_EQ(run->Succeeded.load(), 12);
    EXPECT_EQ(run->Failed.load(), 0);
    EXPECT_EQ(run->ResultText(), QStringLiteral("下载宝贝完成，共成功下载12个宝贝，失败0个。"));
    EXPECT_EQ(ItemRequests(), 12u);
    EXPECT_EQ(user->GetOnlineSellingGroup()->GetGoodsCount() + user->GetOnlineStorageGroup()->GetGoodsCount(), 12);
    // Every stored goods is the marketplace's copy: its ids, its time, no local change.
    for (const ZopItemIdRecord& item : Shop()) {
        SGoodsDownloadInfo info;
        ASSERT_TRUE(Store().GetGoodsDownloadInfo(item.iid, item.num_iid, info));
        EXPECT_EQ(info.LastModifyTime, item.modified);
        EXPECT_EQ(info.UploadStatus, 100);
    }
    EXPECT_EQ(GroupViewReloads(), 1);
    // "All" names no one group: each of the three is refreshed, with no shop category (-1).
    EXPECT_EQ(TreeUpdates(), (std::vector<std::pair<int, int64_t>>{{GoodsPositionSelling, kWholeGroupTree},
                                                                   {GoodsPositionStorage, kWholeGroupTree},
                                                                   {GoodsPositionHeld, kWholeGroupTree}}));

    // A second run finds every goods unchanged and fetches none.
    Sandbox().ClearRequests();
    auto again = MakeRun();
    ASSERT_TRUE(RunDownload(*again));
    EXPECT_EQ(ItemRequests(), 0u);
    EXPECT_EQ(again->Succeeded.load(), 12);
}

TEST_F(DownloadRunTest, TheHeldGoodsListAloneStillWaitsBeforeItIsAskedFor) {
    UseShop(4);
    SetSyncPauses({});
    auto run = MakeRun();
    run->Criteria.PositionCode = GoodsPositionHeld;
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(ListedPositions(), (std::vector<std::string>{"irregular"}));
    ASSERT_FALSE(Pauses().empty());
    EXPECT_EQ(Pauses().front(), 2000u);
    EXPECT_EQ(run->ResultText(), Text(&SStringTexts::DownloadNoGoods));
}

TEST_F(DownloadRunTest, MoreThanFiveThousandGoodsInTheListsTogetherAreNotDownloadedAndExactlyFiveThousandAre) {
    // A goods held for the seller's action is also listed with its warehouse: the lists' sum is what counts.
    struct SCase {
        int32_t listed;
        bool overload;
    };
    for (const SCase c : {SCase{5001, true}, SCase{5000, false}}) {
        SCOPED_TRACE(c.listed);
        int32_t items = c.listed;
        for (int tries = 0; tries < 5; ++tries) {
            UseShop(items);
            const int32_t listed = ListedTogether();
            if (listed == c.listed)
                break;
            items -= listed - c.listed;
        }
        ASSERT_EQ(ListedTogether(), c.listed);
        Sandbox().ClearRequests();
        auto run = MakeRun();
        ASSERT_TRUE(RunDownload(*run));
        if (c.overload) {
            EXPECT_EQ(run->ResultText(), Text(&SStringTexts::DownloadOverloadGoods));
            EXPECT_EQ(ItemRequests(), 0u);
        } else {
            // Each goods counts once, a held one too.
            const int32_t goods = int32_t(Shop().size());
            EXPECT_LT(goods, 5000);
            EXPECT_EQ(run->Total.load(), goods);
            EXPECT_EQ(run->Succeeded.load(), goods);
            EXPECT_EQ(run->Failed.load(), 0);
        }
    }
}

TEST_F(DownloadRunTest, AListAboveFiveThousandGoodsStopsTheRequestsOfTheOtherLists) {
    UseShop(7200);  // some seven in ten on sale
    ASSERT_GT(ListedTotal(1), kMaxDownloadGoods);
    Sandbox().ClearRequests();
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(ListedPositions(), std::vector<std::string>{"onsale"});
    EXPECT_EQ(run->ResultText(), Text(&SStringTexts::DownloadOverloadGoods));
    EXPECT_EQ(ItemRequests(), 0u);
}

TEST_F(DownloadRunTest, AnItemAnswerWithoutIdsFailsThatGoodsWithAMessageAndStoresNothing) {
    UseShop(3);
    const std::vector<ZopItemIdRecord> items = Shop();
    ChangeItem(items[1].num_iid, {{"answer_without_ids", true}, {"modified", items[1].modified.toStdString()}});
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(run->Succeeded.load(), 2);
    EXPECT_EQ(run->Failed.load(), 1);
    ASSERT_EQ(run->Results.RowCount(), 1);
    SDownloadResultEntry failure;
    ASSERT_TRUE(run->Results.EntryAtRow(0, failure));
    EXPECT_EQ(failure.NumberId, items[1].num_iid);
    EXPECT_EQ(failure.Message, CMainLanguage::BuiltIn().Messages.DownloadItemWithoutIds);
    EXPECT_EQ(user->GetOnlineSellingGroup()->GetGoodsCount() + user->GetOnlineStorageGroup()->GetGoodsCount(), 2);
}

TEST_F(DownloadRunTest, AHostileItemAnswerFailsItsGoodsSayingWhatWasWrongAndLeavesTheStoredGoodsAsItWas) {
    UseShop(3);
    const std::vector<ZopItemIdRecord> items = Shop();
    ASSERT_EQ(items.size(), 3u);
    // The goods as downloaded earlier, unchanged since on either side, with a price of their own.
    std::vector<int64_t> rowIds;
    for (const ZopItemIdRecord& item : items) {
        const int64_t rowId = AddLocalGoods(*user->GetOnlineStorageGroup(), item.iid, item.num_iid, item.modified, 100,
                                            QStringLiteral("旧标题"));
        SGoodsRecord goods = StoredGoods(rowId);
        goods.Price = 12.5;
        Store().UpdateAGoods(goods);
        rowIds.push_back(rowId);
    }
    struct SCase {
        const char* name;
        nlohmann::json set;    // the change the marketplace answers for the goods
        nlohmann::json fault;  // a fault for its read, or null
        QString message;
    };
    const SCase cases[] = {
        {"a price that is a word",
         {{"price", "abc"}},
         nullptr,
         FormatMessageText(CMainLanguage::BuiltIn(), &SMessageTexts::DownloadAmountUnreadable,
                           {QStringLiteral("price"), QStringLiteral("abc")})},
        {"a price beyond any amount",
         {{"price", 1e300}},
         nullptr,
         FormatMessageText(CMainLanguage::BuiltIn(), &SMessageTexts::DownloadAmountUnreadable,
                           {QStringLiteral("price"), QStringLiteral("1e+300")})},
        {"an answer that is not JSON",
         nlohmann::json::object(),
         {{"kind", "http_status"},
          {"method", "zanvel.item.get"},
          {"status", 200},
          {"body", "<html>系统维护中</html>"},
          {"count", -1}},
         FormatMessageText(CMainLanguage::BuiltIn(), &SMessageTexts::AnswerNotJson,
                           {QStringLiteral("zanvel.item.get")})},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        const ZopItemIdRecord& item = items[i % items.size()];
        const int64_t rowId = rowIds[i % items.size()];
        // Changed on the marketplace since, so the download reads it again.
        nlohmann::json set = c.set;
        set["title"] = "市场上改过的标题";
        ChangeItem(item.num_iid, set);
        if (!c.fault.is_null())
            AddFault(c.fault);
        auto run = MakeRun();
        ASSERT_TRUE(RunDownload(*run)) << c.name;
        Sandbox().ClearFaults();
        EXPECT_EQ(run->Failed.load(), 1) << c.name;
        ASSERT_EQ(run->Results.RowCount(), 1) << c.name;
        SDownloadResultEntry failure;
        ASSERT_TRUE(run->Results.EntryAtRow(0, failure));
        EXPECT_EQ(failure.NumberId, item.num_iid) << c.name;
        EXPECT_EQ(failure.Message, c.message) << c.name;
        const SGoodsRecord kept = StoredGoods(rowId);
        EXPECT_EQ(kept.Title, QStringLiteral("旧标题")) << c.name;
        EXPECT_EQ(kept.Price, 12.5) << c.name;
        EXPECT_EQ(kept.UploadStatus, 100) << c.name;
        EXPECT_EQ(kept.LastModifyTime, item.modified) << c.name;
        // The next case starts from a readable answer for this goods, still newer than the stored one.
        ChangeItem(item.num_iid, {{"price", "12.50"}, {"modified", item.modified.toStdString()}});
    }
}

TEST_F(DownloadRunTest, AListedTimeThatIsNoTimeCountsTheGoodsAsChangedAndItIsReadAgain) {
    UseShop(2);
    const std::vector<ZopItemIdRecord> items = Shop();
    ASSERT_EQ(items.size(), 2u);
    const int64_t rowId =
        AddLocalGoods(*user->GetOnlineStorageGroup(), items[0].iid, items[0].num_iid, items[0].modified, 100);
    ChangeItem(items[0].num_iid, {{"title", "市场上改过的标题"}, {"modified", "刚刚"}});
    auto run = MakeRun();
    run->Criteria.TimeFrom = kNoTimeBound;
    run->Criteria.TimeTo = kNoTimeBound;
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(run->Failed.load(), 0);
    EXPECT_EQ(StoredGoods(rowId).Title, QStringLiteral("市场上改过的标题"));
}

TEST_F(DownloadRunTest, ListsConflictsFirstNewestOnTopThenFailuresInTheirOrder) {
    UseShop(6);
    const std::vector<ZopItemIdRecord> items = Shop();
    ASSERT_GE(items.size(), 6u);
    // Two goods changed locally, two the marketplace has lost since it listed them.
    AddLocalGoods(*user->GetStockGroup(), items[0].iid, items[0].num_iid, SecondsBefore(items[0].modified, 5), 200,
                  QStringLiteral("第一个冲突"));
    AddLocalGoods(*user->GetStockGroup(), items[3].iid, items[3].num_iid, SecondsBefore(items[3].modified, 5), 300,
                  QStringLiteral("第二个冲突"));
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.item.get"},
              {"code", 530},
              {"sub_msg", "商品暂时不能读取"},
              {"count", 2}});
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_TRUE(run->ConflictsPresent.load());
    EXPECT_EQ(run->OpenConflicts.load(), 2);
    EXPECT_EQ(run->Failed.load(), 4);
    EXPECT_EQ(run->Succeeded.load(), 2);
    ASSERT_EQ(run->Results.RowCount(), 4);
    std::vector<QString> titles;
    std::vector<int32_t> states;
    for (int32_t row = 0; row < 4; ++row) {
        SDownloadResultEntry entry;
        ASSERT_TRUE(run->Results.EntryAtRow(row, entry));
        titles.push_back(entry.Title);
        states.push_back(entry.State);
        if (row >= 2) {
            EXPECT_EQ(entry.Message, QStringLiteral("商品暂时不能读取"));
        }
    }
    EXPECT_EQ(titles[0], QStringLiteral("第二个冲突"));
    EXPECT_EQ(titles[1], QStringLiteral("第一个冲突"));
    EXPECT_EQ(states,
              (std::vector<int32_t>{DownloadRowUnticked, DownloadRowUnticked, DownloadRowPlain, DownloadRowPlain}));
    // The conflicts' rows were not touched.
    SGoodsDownloadInfo info;
    ASSERT_TRUE(Store().GetGoodsDownloadInfo(items[0].iid, items[0].num_iid, info));
    EXPECT_EQ(info.UploadStatus, 200);
    EXPECT_EQ(info.GoodsGroupId, user->GetStockGroup()->GetId());
}

TEST_F(DownloadRunTest, AGoodsTheSellerFiledElsewhereComesBackIntoTheGroupOfItsPosition) {
    UseShop(3);
    const std::vector<ZopItemIdRecord> items = Shop();
    IGoodsGroup* own = user->GetStockGroup()->AddChildGroup(QStringLiteral("我的分组"), QString());
    ASSERT_TRUE(own);
    const int64_t rowId =
        AddLocalGoods(*own, items[0].iid, items[0].num_iid, SecondsBefore(items[0].modified, 60), 100);
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(run->Failed.load(), 0) << run->LastErrorText().toStdString();
    const QString group = GroupOf(rowId);
    EXPECT_TRUE(group == user->GetOnlineSellingGroup()->GetId() || group == user->GetOnlineStorageGroup()->GetId());
    EXPECT_EQ(own->GetGoodsCount(), 0);
    // The same row was rewritten, not a second goods added.
    EXPECT_EQ(user->GetOnlineSellingGroup()->GetGoodsCount() + user->GetOnlineStorageGroup()->GetGoodsCount(), 3);
    EXPECT_EQ(StoredGoods(rowId).Title, MarketItem(items[0].num_iid).title);
}

TEST_F(DownloadRunTest, AGoodsWhoseStoreFailsIsRolledBackWholeWithItsPictureFileAndListedAsFailed) {
    UseShop(3);
    const std::vector<ZopItemIdRecord> items = Shop();
    const int64_t rowId = AddLocalGoods(*user->GetOnlineStorageGroup(), items[1].iid, items[1].num_iid,
                                        SecondsBefore(items[1].modified, 60), 100, QStringLiteral("旧的宝贝"));
    const SGoodsRecord before = StoredGoods(rowId);
    // The goods' old picture, with its file.
    SPicUnit old;
    old.GoodsId = before.ClientId;
    old.PicClientId = QStringLiteral("old-picture");
    old.Name = QStringLiteral("0123456789abcdef0123456789abcdef");
    Store().UpdateOrInsertPicUnit(old);
    CAppPathes::instance().MakeSureUserFolders(kSeller);
    const QString oldFile = GetGoodsPictureFile(kSeller, old.Name);
    QFile file(oldFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1A\n");
    file.close();
    // The store refuses the new SKU rows of this goods: its rewrite fails after its row and pictures.
    Store().GetThreadConnection().Exec(
        QStringLiteral("CREATE TRIGGER refuse_sku BEFORE INSERT ON SkuUnit WHEN NEW.GoodsId = '%1' "
                       "BEGIN SELECT RAISE(ABORT, 'SKU refused'); END")
            .arg(before.ClientId));
    ASSERT_FALSE(MarketItem(items[1].num_iid).skus.empty()) << "the item needs SKUs for the refusal";

    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(run->Failed.load(), 1);
    EXPECT_EQ(run->Succeeded.load(), 2);
    ASSERT_EQ(run->Results.RowCount(), 1);
    SDownloadResultEntry failure;
    ASSERT_TRUE(run->Results.EntryAtRow(0, failure));
    EXPECT_EQ(failure.NumberId, items[1].num_iid);
    EXPECT_TRUE(failure.Message.contains(QStringLiteral("SKU refused"))) << failure.Message.toStdString();
    // Nothing of the goods changed: its row, its picture row and the picture's file.
    EXPECT_EQ(StoredGoods(rowId).Title, QStringLiteral("旧的宝贝"));
    EXPECT_EQ(GroupOf(rowId), user->GetOnlineStorageGroup()->GetId());
    std::vector<SPicUnit> pictures;
    Store().GetPicUnitProperty(before.ClientId, pictures);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].Name, old.Name);
    EXPECT_TRUE(QFileInfo::exists(oldFile));

    // Stored at the next run, the old file goes once no row names it.
    Store().GetThreadConnection().Exec(QStringLiteral("DROP TRIGGER refuse_sku"));
    auto again = MakeRun();
    ASSERT_TRUE(RunDownload(*again));
    EXPECT_EQ(again->Failed.load(), 0);
    EXPECT_EQ(StoredGoods(rowId).Title, MarketItem(items[1].num_iid).title);
    EXPECT_FALSE(QFileInfo::exists(oldFile));
}

// A run stores goods while it fetches the next ones, whose files have no rows yet: a batch that commits
// meanwhile deletes no file; at the end of the run a file goes when no row names it, and stays when a goods
// stored after the commit names it again.
TEST_F(DownloadRunTest, FilesThatReplacedRowsNoLongerNameGoAtTheEndOfTheRunUnlessARowNamesThemAgain) {
    CAppPathes::instance().MakeSureUserFolders(kSeller);
    for (const bool namedAgain : {true, false}) {
        SCOPED_TRACE(namedAgain ? "a goods stored later names the file" : "no row names the file");
        const int64_t numberId = namedAgain ? 9001 : 9002;
        const int64_t rowId = AddLocalGoods(*user->GetOnlineStorageGroup(), QString::number(numberId), numberId,
                                            QStringLiteral("2030-01-01 00:00:00"), 100);
        const SGoodsRecord before = StoredGoods(rowId);
        SPicUnit old;
        old.GoodsId = before.ClientId;
        old.PicClientId = QStringLiteral("old-picture-%1").arg(numberId);
        old.Name = namedAgain ? QStringLiteral("00112233445566778899aabbccddeeff")
                              : QStringLiteral("ffeeddccbbaa99887766554433221100");
        Store().UpdateOrInsertPicUnit(old);
        const QString oldFile = GetGoodsPictureFile(kSeller, old.Name);
        QFile file(oldFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1A\n");
        file.close();

        CGoodsBatchStore batch(Store(), true);
        SDownloadedGoods replaced;
        replaced.Goods = before;
        replaced.Goods.Title = QStringLiteral("新的宝贝");
        batch.StoreExisting(replaced, rowId, *user->GetOnlineStorageGroup(), nullptr);
        // Enough goods for the batch to commit, while the file still waits.
        for (int32_t i = 0; i < CGoodsBatchStore::kBatchGoods; ++i) {
            SDownloadedGoods more;
            more.Goods.Title = QStringLiteral("批量 %1").arg(i);
            more.Goods.NumberId = numberId * 1000 + i;
            if (namedAgain && i == 0) {
                SPicUnit same;
                same.PicClientId = QStringLiteral("same-picture");
                same.Name = old.Name;
                more.Pictures.push_back(same);
            }
            batch.StoreNew(more, *user->GetOnlineStorageGroup());
        }
        EXPECT_TRUE(QFileInfo::exists(oldFile)) << "a commit during the run deletes no file";
        batch.Finish();
        EXPECT_EQ(StoredGoods(rowId).Title, QStringLiteral("新的宝贝"));
        EXPECT_EQ(QFileInfo::exists(oldFile), namedAgain);
    }
}

TEST_F(DownloadRunTest, ASessionErrorAtTheFirstOrSecondGoodsOfAListIsRenewedAndTheGoodsFetchedAgain) {
    for (const int after : {1, 2}) {
        SCOPED_TRACE(after);
        UseShop(4);
        user->GetOnlineSellingGroup()->DeleteOwnGoods();
        user->GetOnlineStorageGroup()->DeleteOwnGoods();
        // Two answers in a row: the transport renews the session and sends once itself, so only the second
        // reaches the run.
        AddFault({{"kind", "error_answer"},
                  {"method", "zanvel.item.get"},
                  {"code", 27},
                  {"msg", "Invalid session"},
                  {"after", after},
                  {"count", 2}});
        Sandbox().ClearRequests();
        validations = 0;
        auto run = MakeRun();
        ASSERT_TRUE(RunDownload(*run));
        EXPECT_EQ(run->Failed.load(), 0) << run->ResultText().toStdString();
        EXPECT_EQ(run->Succeeded.load(), 4);
        EXPECT_TRUE(run->ResultText().startsWith(QStringLiteral("下载宝贝完成"))) << run->ResultText().toStdString();
        EXPECT_EQ(validations, 2);      // the run's own check and the one renewal
        EXPECT_EQ(ItemRequests(), 6u);  // one goods asked for three times
    }
}

TEST_F(DownloadRunTest, ASecondSessionErrorEndsTheListAsALostSessionAndTheNextListsAreStillFetched) {
    UseShop(40);
    ASSERT_GT(ListedTotal(2), 0);
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.item.get"},
              {"code", 27},
              {"msg", "Invalid session"},
              {"count", 4}});
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(run->ResultText(), Text(&SStringTexts::DownloadFailMsg) + QStringLiteral("Invalid session"));
    EXPECT_EQ(validations, 2);
    // The on-sale list ended at its first goods; the warehouse's goods were all fetched.
    EXPECT_EQ(user->GetOnlineSellingGroup()->GetGoodsCount(), 0);
    EXPECT_EQ(user->GetOnlineStorageGroup()->GetGoodsCount(), ListedTotal(2));
}

TEST_F(DownloadRunTest, AFailingListPageEndsWithItsMessageWhileTheOtherListsAreFetched) {
    UseShop(8);
    // The warehouse's list fails at its first page.
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.items.download"},
              {"page_no", 1},
              {"after", 2},
              {"code", 7},
              {"sub_msg", "列表暂时不可用"}});
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(run->ResultText(), Text(&SStringTexts::DownloadFailMsg) + QStringLiteral("列表暂时不可用"));
    EXPECT_EQ(ListedPositions(), (std::vector<std::string>{"onsale", "instock", "irregular"}));
    // The goods on sale were still fetched.
    EXPECT_EQ(int(ItemRequests()), run->Total.load());
    EXPECT_GT(run->Total.load(), 0);
    EXPECT_EQ(user->GetOnlineStorageGroup()->GetGoodsCount(), 0);
}

TEST_F(DownloadRunTest, CancelledMidRunItKeepsTheRowsAndCountsSoFar) {
    UseShop(30);
    const std::vector<ZopItemIdRecord> items = Shop();
    AddLocalGoods(*user->GetStockGroup(), items[0].iid, items[0].num_iid, SecondsBefore(items[0].modified, 5), 200);
    AddFault({{"kind", "delay"}, {"method", "zanvel.item.get"}, {"ms", 40}, {"count", -1}});
    struct SView : IDownloadView {
        int shown = 0;
        void ShowResultList() override { ++shown; }
        void RowChanged(int32_t) override {}
    } view;
    auto run = MakeRun();
    run->SetView(&view);
    QTimer::singleShot(400, [&run] { run->Cancel = true; });
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_GT(run->Processed.load(), 0);
    EXPECT_LT(run->Processed.load(), 30);
    EXPECT_EQ(run->Succeeded.load() + run->Failed.load(), run->Processed.load());
    EXPECT_GE(run->Results.RowCount(), 1);
    EXPECT_EQ(view.shown, 1);
    // The summary says the run was cancelled, what it stored and what it never came to.
    EXPECT_LE(run->Stored.load(), run->Succeeded.load());
    EXPECT_EQ(run->ResultText(),
              FormatMessageText(CMainLanguage::BuiltIn(), &SMessageTexts::DownloadCancelled,
                                {run->Stored.load(), run->Failed.load(), 30 - run->Processed.load()}));
}

// Driven by the run's own events, not the clock: the hold comes once a goods is done, the counts are read
// once the hold stands, and read again after a stretch in which an unheld run would fetch several goods (one
// each 40 ms); a loaded machine can only make that stretch show less, never a change that was not there.
TEST_F(DownloadRunTest, WhileHeldNoFurtherGoodsIsFetchedOrStoredAndACancelThenStopsTheRun) {
    UseShop(30);
    AddFault({{"kind", "delay"}, {"method", "zanvel.item.get"}, {"ms", 40}, {"count", -1}});
    auto run = MakeRun();
    int32_t heldProcessed = -1, laterProcessed = -2;
    size_t heldRequests = 0, laterRequests = 1;
    QString heldStatus, namedStatus;
    bool held = false;
    QTimer::singleShot(0, [&] {
        held = WaitUntil([&] { return run->Processed.load() > 0; });
        run->SetHold(true);
        // The goods being fetched when the hold came is allowed to end; nothing after it.
        held = held && WaitUntilTheHoldStands(*run, 40);
        heldProcessed = run->Processed;
        heldRequests = ItemRequests();
        QEventLoop stretch;
        QTimer::singleShot(600, &stretch, &QEventLoop::quit);
        stretch.exec();
        laterProcessed = run->Processed;
        laterRequests = ItemRequests();
        // The status line names the goods the run waits to fetch, after the ones done.
        heldStatus = run->StatusText();
        namedStatus = FormatStringText(CMainLanguage::BuiltIn(), &SStringTexts::ProgressDownloadingGoods,
                                       {laterProcessed + 1, 30, run->Succeeded.load(), run->Failed.load()});
        run->Cancel = true;
        run->SetHold(false);
    });
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_TRUE(held) << "the hold never stood";
    EXPECT_GT(heldProcessed, 0);
    EXPECT_EQ(laterProcessed, heldProcessed);
    EXPECT_EQ(laterRequests, heldRequests);
    EXPECT_EQ(ItemRequests(), laterRequests) << "no goods is fetched after the cancel";
    EXPECT_LE(run->Processed.load(), heldProcessed + 2);
    EXPECT_EQ(heldStatus, namedStatus);
    EXPECT_EQ(run->ResultText(),
              FormatMessageText(CMainLanguage::BuiltIn(), &SMessageTexts::DownloadCancelled,
                                {run->Stored.load(), run->Failed.load(), 30 - run->Processed.load()}));
}

TEST_F(DownloadRunTest, AGoodsHeldForTheSellersActionIsCountedOnceAndStoredIntoContraband) {
    // The sixteenth generated item is on sale and held for a violation: the marketplace lists it on sale
    // and among the held goods.
    UseShop(16);
    SetSyncPauses({});
    int held = 0;
    for (const nlohmann::json& item :
         Sandbox().ControlGet("/__control/items?nick=demoseller").value("items", nlohmann::json::array()))
        held += item.value("violation", false) ? 1 : 0;
    ASSERT_EQ(held, 1);
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    EXPECT_EQ(run->Total.load(), 16);
    EXPECT_EQ(run->Processed.load(), 16);
    EXPECT_EQ(run->Succeeded.load(), 16);
    EXPECT_EQ(run->Stored.load(), 16);
    EXPECT_EQ(ItemRequests(), 16u);
    EXPECT_EQ(user->GetContrabandGroup()->GetGoodsCount(), 1);
    EXPECT_EQ(user->GetOnlineSellingGroup()->GetGoodsCount() + user->GetOnlineStorageGroup()->GetGoodsCount(), 15);
}

TEST(DownloadRunLists, EachGoodsIsListedOnceAndAHeldGoodsOnlyAmongTheHeld) {
    const auto entry = [](const char* iid, int64_t numIid) {
        ZopItemIdRecord item;
        item.iid = QString::fromLatin1(iid);
        item.num_iid = numIid;
        return item;
    };
    std::vector<std::vector<ZopItemIdRecord>> lists = {
        {entry("a", 1), entry("b", 2), entry("a", 1), entry("c", 3)},  // "a" twice across a page boundary
        {entry("d", 4), entry("b", 2), entry("", 3)},                  // "b" moved to the warehouse between lists
        {entry("c", 3), entry("e", 5)}};                               // "c" on sale and held
    DropRepeatedListings(lists, {GoodsPositionSelling, GoodsPositionStorage, GoodsPositionHeld});
    const auto ids = [](const std::vector<ZopItemIdRecord>& list) {
        std::vector<int64_t> numIids;
        for (const ZopItemIdRecord& item : list)
            numIids.push_back(item.num_iid);
        return numIids;
    };
    EXPECT_EQ(ids(lists[0]), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(ids(lists[1]), (std::vector<int64_t>{4}));
    EXPECT_EQ(ids(lists[2]), (std::vector<int64_t>{3, 5}));
}

TEST(DownloadRunLists, TheTimeLeftFollowsThePaceOfTheGoodsFetchedSoFar) {
    struct SCase {
        uint32_t elapsedMs;
        int32_t fetched, left, seconds;
    };
    for (const SCase& c :
         {SCase{0, 0, 10, -1}, SCase{5000, 0, 10, -1}, SCase{2000, 1, 1201, 2402}, SCase{60000, 600, 600, 60},
          SCase{1000, 10, 0, 0}, SCase{1500, 3, 1, 1}, SCase{30, 1, 1167, 36}, SCase{100, 2, -1, 0}})
        EXPECT_EQ(EstimateSecondsLeft(c.elapsedMs, c.fetched, c.left), c.seconds)
            << c.elapsedMs << " ms for " << c.fetched << " fetched, " << c.left << " left";
}

// The goods found unchanged at the start of a run cost no fetch: the time left is paced by the goods
// fetched, so that the goods still to fetch are never promised in a second. Every fetch takes at least the
// stand-in's delay, one after another, so the estimate can only come out longer on a loaded machine.
TEST_F(DownloadRunTest, TheTimeLeftAfterGoodsFoundUnchangedIsPacedByTheGoodsFetched) {
    constexpr int32_t kShop = 60;
    UseShop(kShop);
    SetSyncPauses({});
    auto first = MakeRun();
    ASSERT_TRUE(RunDownload(*first));
    ASSERT_EQ(first->Stored.load(), kShop);
    // The first goods the run decides stay unchanged; every other goods is fetched again.
    std::vector<ZopItemIdRecord> selling;
    int32_t total = 0;
    QString code, message;
    webKiss->GetGoodsList(QString(), QString(), 1, 0, 4102444800, QString(), selling, total, code, message);
    constexpr size_t kUnchanged = 20;
    ASSERT_GT(selling.size(), kUnchanged + 10);
    for (const ZopItemIdRecord& item : Shop()) {
        if (std::any_of(selling.begin(), selling.begin() + kUnchanged,
                        [&](const ZopItemIdRecord& kept) { return kept.num_iid == item.num_iid; }))
            continue;
        std::vector<int64_t> rows;
        Store().GetRowIdByNumberID(item.num_iid, rows);
        ASSERT_EQ(rows.size(), 1u);
        Store().SetGoodsUploaded(rows.front(), QString());  // no time: fetched again
    }
    constexpr int kDelayMs = 150;
    AddFault({{"kind", "delay"}, {"method", "zanvel.item.get"}, {"ms", kDelayMs}, {"count", -1}});
    auto run = MakeRun();
    int32_t estimate = -2, processed = -1;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        seen = WaitUntil([&] { return run->Processed.load() > int32_t(kUnchanged); });
        estimate = run->SecondsLeft();
        processed = run->Processed.load();
        run->Cancel = true;
    });
    ASSERT_TRUE(RunDownload(*run));
    ASSERT_TRUE(seen) << "the run never came past the unchanged goods";
    // The goods neither decided nor on their way (the one being fetched and the two handed over behind it)
    // each wait for a fetch of their own.
    const int32_t toFetch = kShop - processed - 3;
    ASSERT_GT(toFetch, 5);
    EXPECT_GE(estimate, toFetch * kDelayMs / 1000) << processed << " goods decided";
}

// A picture the download could not take is listed with why beside its address: the status the picture host
// answered, or a body that is no picture.
TEST_F(DownloadRunTest, APictureThatCouldNotBeFetchedIsListedWithTheHostsAnswer) {
    UseShop(6);
    // The first goods with two pictures of its own.
    const nlohmann::json listed = Sandbox().ControlGet("/__control/items?nick=demoseller")["items"];
    const auto chosen = std::find_if(listed.begin(), listed.end(), [](const nlohmann::json& item) {
        return item["item_imgs"]["item_img"].size() >= 2;
    });
    ASSERT_NE(chosen, listed.end());
    const nlohmann::json& images = (*chosen)["item_imgs"]["item_img"];
    const int64_t numIid = chosen->value("num_iid", int64_t(0));
    const auto hostPath = [](const std::string& url) {
        const size_t at = url.find("/imgextra/");
        return at == std::string::npos ? url : url.substr(at + std::string("/imgextra/").size());
    };
    const std::string gone = images[0].value("url", std::string());
    const std::string page = images[1].value("url", std::string());
    AddFault({{"kind", "missing_picture"}, {"picture", hostPath(gone)}, {"count", -1}});
    AddFault(
        {{"kind", "missing_picture"}, {"body", "<html>维护中</html>"}, {"picture", hostPath(page)}, {"count", -1}});
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    SGoodsDownloadInfo info;
    ASSERT_TRUE(Store().GetGoodsDownloadInfo(QString(), numIid, info));
    // The host lists the pictures by the addresses the item gives, which end in their paths there.
    const QString message = StoredGoods(info.RowId).UploadFailedMsg;
    EXPECT_TRUE(message.startsWith(QStringLiteral("以下宝贝图片没有下载成功："))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(hostPath(gone)) + QStringLiteral("（图片服务器答复404）, ")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QString::fromStdString(hostPath(page)) + QStringLiteral("（答复的不是图片）")))
        << message.toStdString();
}

TEST_F(DownloadRunTest, APictureBodyThatIsNoPictureIsLeftOutAndNamedAndTheRestAreStoredUnderTheirDigest) {
    UseShop(1);
    const std::vector<ZopItemIdRecord> items = Shop();
    ASSERT_EQ(items.size(), 1u);
    // The fault aims at a picture of this goods: a late picture request of an earlier test's run cannot take it.
    const nlohmann::json listed = Sandbox().ControlGet("/__control/items?nick=demoseller")["items"];
    ASSERT_EQ(listed.size(), 1u);
    std::string picture = listed[0]["item_imgs"]["item_img"][0].value("url", std::string());
    if (const size_t at = picture.find("/imgextra/"); at != std::string::npos)
        picture = picture.substr(at + std::string("/imgextra/").size());
    ASSERT_FALSE(picture.empty());
    AddFault({{"kind", "missing_picture"}, {"body", "<html>维护中</html>"}, {"picture", picture}, {"count", 1}});
    auto run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    ASSERT_EQ(run->Succeeded.load(), 1);
    SGoodsDownloadInfo info;
    ASSERT_TRUE(Store().GetGoodsDownloadInfo(items[0].iid, items[0].num_iid, info));
    EXPECT_FALSE(StoredGoods(info.RowId).UploadFailedMsg.isEmpty());
    std::vector<SPicUnit> pictures;
    Store().GetPicUnitProperty(info.ClientId, pictures);
    for (const SPicUnit& picture : pictures) {
        const QString path = GetGoodsPictureFile(kSeller, picture.Name);
        EXPECT_TRUE(IsMarketplacePictureFormat(PictureFormatOfFile(path))) << path.toStdString();
    }
    // No temporary download is left in the folder.
    const QStringList left =
        QDir(CAppPathes::instance().GetUserImagesFolder(kSeller)).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left)
        EXPECT_FALSE(name.contains(QStringLiteral(".download-"))) << name.toStdString();
}

}  // namespace

}  // namespace live
