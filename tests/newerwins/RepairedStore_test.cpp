// A repaired store never sends a goods that lacks rows its item holds. The demo shop is downloaded from the
// stand-in, a page of the member's goods store is damaged on the disk (a leaf of SKU rows or of picture
// rows zeroed, a SKU leaf's seal broken so that its rows can only go to lost_and_found, the last page of one
// goods' long description zeroed, a SKU leaf together with a leaf of each of its indexes zeroed), the real
// repair job mends the store, and then the real runs go: an upload of a goods the seller changed before any
// download, the download, and an upload after it. Each case checks the repaired store's rows and marks, the
// items on the stand-in and which goods the request log shows were sent.

#include "newerwins/NewerWinsTally.h"
#include "tests/damagedstore_live/StoreFiles.h"
#include "tests/goodssync_live/SyncFixture.h"

#include "common/AppPathes.h"
#include "common/ErrorMsgs.h"
#include "database/RefetchMarks.h"
#include "database/StateCodes.h"
#include "goodssync/UploadRun.h"
#include "mendora/RepairJob.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using newerwins::CountCase;
using newerwins::CountLoss;
using newerwins::ELoss;

enum class ERepairedStoreDamage {
    SkuLeafZeroed,              // a leaf of SKU rows zeroed; the SKU indexes are sound
    SkuLeafSealBroken,          // a bit of a leaf of SKU rows flipped: its rows go only to lost_and_found
    PictureLeafZeroed,          // a leaf of picture rows zeroed
    DescriptionOverflowZeroed,  // the last page of one goods' long description zeroed: its goods row is left out
    GoodsLeafSealBroken,        // a bit of a leaf of goods rows flipped: those rows go only to lost_and_found
    SkuLeafAndIndexesZeroed,    // a leaf of SKU rows and a leaf of each SKU index zeroed: no index tells whose
};

struct SRepairedStoreCase {
    const char* Name;
    ERepairedStoreDamage Damage;
    // The seller changes the price of a goods that lost rows and uploads it before any download.
    bool ChangedBeforeDownload;
};

constexpr SRepairedStoreCase kRepairedStoreCases[] = {
    {"SkuLeafZeroed", ERepairedStoreDamage::SkuLeafZeroed, false},
    {"SkuLeafZeroedThenPriceChanged", ERepairedStoreDamage::SkuLeafZeroed, true},
    {"SkuLeafSealBroken", ERepairedStoreDamage::SkuLeafSealBroken, true},
    {"PictureLeafZeroed", ERepairedStoreDamage::PictureLeafZeroed, true},
    {"DescriptionOverflowZeroed", ERepairedStoreDamage::DescriptionOverflowZeroed, false},
    {"GoodsLeafSealBroken", ERepairedStoreDamage::GoodsLeafSealBroken, false},
    {"SkuLeafAndIndexesZeroed", ERepairedStoreDamage::SkuLeafAndIndexesZeroed, true},
};

// Enough items that the SKU and picture tables fill several leaves each.
constexpr int kRepairedShopItems = 80;

// A goods of the shop as the store held it before the damage.
struct SShopGoods {
    QString ClientId;
    int64_t RowId = 0;
    int64_t NumberId = 0;
    QString Title;
};

// An item as the stand-in holds it: what the checks of a sent goods count.
struct SItemRows {
    size_t Skus = 0;
    size_t Pictures = 0;  // item and property pictures
};

class RepairedStoreTest : public live::SyncTest, public testing::WithParamInterface<SRepairedStoreCase> {
protected:
    QString StorePath() { return CAppPathes::instance().GetUserFolder(live::kSeller) + QStringLiteral("User4.db"); }

    // NumberId → the goods' rows of the table as comparable texts, without the rows' own ids (a download makes
    // new ones). Rows of no goods the store holds are left out.
    std::map<int64_t, std::multiset<QString>> RowsByItem(const QString& select) {
        std::map<int64_t, std::multiset<QString>> rows;
        sqlite3xx::SQLite3Statement all = Store().GetThreadConnection().Query(select);
        for (; !all.IsEof(); all.NextRow())
            rows[all.FieldAt(0).AsInt64()].insert(all.FieldAt(1).AsString());
        return rows;
    }
    std::map<int64_t, std::multiset<QString>> SkuRows() {
        return RowsByItem(QStringLiteral(
            "SELECT Goods.NumberId, SkuUnit.Properties || '|' || SkuUnit.Quantity || '|' || SkuUnit.Price || '|' || "
            "IFNULL(SkuUnit.Outcode, '') FROM SkuUnit JOIN Goods ON Goods.ClientId = SkuUnit.GoodsId"));
    }
    std::map<int64_t, std::multiset<QString>> PictureRows() {
        return RowsByItem(
            QStringLiteral("SELECT Goods.NumberId, PicUnit.Type || '|' || PicUnit.PicIndex || '|' || "
                           "IFNULL(PicUnit.Properties, '') || '|' || PicUnit.Name FROM PicUnit JOIN Goods ON "
                           "Goods.ClientId = PicUnit.GoodsId"));
    }
    std::vector<SShopGoods> ShopGoods() {
        std::vector<SShopGoods> goods;
        sqlite3xx::SQLite3Statement all = Store().GetThreadConnection().Query(
            QStringLiteral("SELECT ClientId, rowid, NumberId, Title FROM Goods ORDER BY rowid"));
        for (; !all.IsEof(); all.NextRow())
            goods.push_back({all.FieldAt(0).AsString(), all.FieldAt(1).AsInt64(), all.FieldAt(2).AsInt64(),
                             all.FieldAt(3).AsString()});
        return goods;
    }
    // The pages of the tree (table or index) of that name and kind ("leaf", "overflow"), in page order.
    std::vector<uint32_t> PagesOf(const QString& tree, const QString& kind) {
        std::vector<uint32_t> pages;
        sqlite3xx::SQLite3Statement stat = Store().GetThreadConnection().Query(
            QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = '%2' ORDER BY pageno")
                .arg(tree, kind));
        for (; !stat.IsEof(); stat.NextRow())
            pages.push_back(uint32_t(stat.FieldAt(0).AsInt64()));
        return pages;
    }
    // The goods whose rows of the table sit on the leaf page.
    std::set<QString> GoodsOnLeaf(const QString& table, uint32_t page) {
        std::set<QString> goods;
        for (const int64_t rowid : test::LeafRowids(test::PlainStoreFile(StorePath()), page))
            goods.insert(Store()
                             .GetThreadConnection()
                             .Query(QStringLiteral("SELECT GoodsId FROM %1 WHERE rowid = %2").arg(table).arg(rowid))
                             .FieldAt(0)
                             .AsString());
        return goods;
    }

    // Every item of the shop as the stand-in holds it, read through its control port (no request of the
    // marketplace's own that the log would show).
    std::map<int64_t, nlohmann::json> MarketItems() {
        std::map<int64_t, nlohmann::json> items;
        const nlohmann::json listed = live::Sandbox().ControlGet("/__control/items?nick=demoseller");
        for (const nlohmann::json& item : listed.at("items"))
            items[item.value("num_iid", int64_t(0))] = item;
        return items;
    }
    static size_t Entries(const nlohmann::json& item, const char* list, const char* entry) {
        const auto it = item.find(list);
        if (it == item.end() || !it->is_object() || !it->contains(entry) || !(*it)[entry].is_array())
            return 0;
        return (*it)[entry].size();
    }
    std::map<int64_t, SItemRows> ItemRows() {
        std::map<int64_t, SItemRows> rows;
        for (const auto& [numIid, item] : MarketItems())
            rows[numIid] = {Entries(item, "skus", "sku"),
                            Entries(item, "item_imgs", "item_img") + Entries(item, "prop_imgs", "prop_img")};
        return rows;
    }
    // The items the request log shows were updated since it was last cleared.
    static std::set<int64_t> UpdatedItems() {
        std::set<int64_t> items;
        for (const nlohmann::json& request : live::MethodRequests("zanvel.item.vip.update")) {
            const nlohmann::json params = request.value("params", nlohmann::json::object());
            const nlohmann::json numIid = params.value("num_iid", nlohmann::json());
            items.insert(numIid.is_string() ? std::stoll(numIid.get<std::string>()) : numIid.get<int64_t>());
        }
        return items;
    }
    static std::set<int64_t> FetchedItems() {
        std::set<int64_t> items;
        for (const nlohmann::json& request : live::MethodRequests("zanvel.item.get")) {
            const nlohmann::json params = request.value("params", nlohmann::json::object());
            const nlohmann::json numIid = params.value("num_iid", nlohmann::json());
            if (!numIid.is_null())
                items.insert(numIid.is_string() ? std::stoll(numIid.get<std::string>()) : numIid.get<int64_t>());
        }
        return items;
    }
    // Every item the log shows was updated still holds the SKUs and pictures it held before the damage: an
    // item that lost some took a goods the store lacked rows of.
    void CountItemsSentIncomplete(const char* when) {
        const std::map<int64_t, SItemRows> now = ItemRows();
        for (const int64_t numIid : UpdatedItems()) {
            const SItemRows& was = itemsBefore.at(numIid);
            const SItemRows& is = now.at(numIid);
            if (is.Skus < was.Skus || is.Pictures < was.Pictures)
                CountLoss(ELoss::IncompleteGoodsSent,
                          std::string(GetParam().Name) + ", " + when + ": item " + std::to_string(numIid) +
                              " went from " + std::to_string(was.Skus) + " SKUs and " + std::to_string(was.Pictures) +
                              " pictures to " + std::to_string(is.Skus) + " and " + std::to_string(is.Pictures));
        }
    }

    // The seller's change of the goods' price, stored as the editor stores it, marked for upload.
    void ChangePrice(int64_t rowId) {
        SGoodsRecord goods = StoredGoods(rowId);
        goods.Price += 1;
        goods.UploadStatus = GoodsChanged;
        Store().UpdateAGoods(goods);
        Store().SetGoodsSyncStatus({rowId}, 1);
        user->ReloadGoodsGroups();
    }
    std::unique_ptr<CUploadRun> Upload(int64_t rowId) {
        std::vector<SGoodsUploadStruct> records;
        user->GetGoodsUploadStruct({rowId}, records);
        EXPECT_EQ(records.size(), 1u);
        auto run = std::make_unique<CUploadRun>(*user, *webKiss, records);
        const SUploadSpace space;
        EXPECT_TRUE(RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run->Run(space); }));
        return run;
    }

    // Makes one goods' description long enough to take several overflow pages, on the marketplace before the
    // first download; its number.
    int64_t LengthenOneDescription() {
        std::map<int64_t, nlohmann::json> items = MarketItems();
        EXPECT_FALSE(items.empty());
        auto& [numIid, item] = *std::next(items.begin(), int(items.size() / 2));
        std::string tail;
        for (int i = 0; tail.size() < 40000; ++i)
            tail += "<p>第" + std::to_string(i) + "段：这件宝贝的说明很长，修复时它的最后一页丢了。</p>";
        item["desc"] = item.value("desc", std::string()) + tail;
        live::Sandbox().ControlPost("/__control/item", {{"nick", "demoseller"}, {"num_iid", numIid}, {"put", item}});
        longTail = QString::fromStdString(tail);
        return numIid;
    }

    // Closes the store, zeros the pages or flips a bit of them on the disk, runs the repair and opens the
    // store it made.
    SRepairResult DamageAndRepair(const std::vector<uint32_t>& zeroed, uint32_t sealBroken) {
        const int64_t pageSize = test::StorePageSize(Store());
        user->CloseUserData();
        for (const uint32_t page : zeroed)
            test::PutPageOnDisk(StorePath(), page, pageSize, QByteArray(qsizetype(pageSize), '\0'));
        if (sealBroken != 0)
            test::DamagePageOnDisk(StorePath(), sealBroken, pageSize);
        CRepairJob job(StorePath(), SRepairCallbacks());
        const SRepairResult result = job.Run();
        user->OpenUserData();
        return result;
    }

    std::map<int64_t, SItemRows> itemsBefore;
    QString longTail;  // what the long description ends with
};

TEST_P(RepairedStoreTest, AGoodsThatLostRowsIsFetchedAgainBeforeItIsEverSent) {
    const SRepairedStoreCase& c = GetParam();
    CountCase(std::string("repaired store: ") + c.Name);
    UseShop(kRepairedShopItems);
    const int64_t lengthened =
        c.Damage == ERepairedStoreDamage::DescriptionOverflowZeroed ? LengthenOneDescription() : 0;
    {
        auto first = MakeRun();
        ASSERT_TRUE(RunDownload(*first));
        ASSERT_EQ(first->Stored.load(), kRepairedShopItems) << first->ResultText().toStdString();
    }
    const std::map<int64_t, std::multiset<QString>> skusBefore = SkuRows();
    const std::map<int64_t, std::multiset<QString>> picturesBefore = PictureRows();
    const std::vector<SShopGoods> goodsBefore = ShopGoods();
    itemsBefore = ItemRows();
    std::map<QString, SShopGoods> byClientId;
    for (const SShopGoods& goods : goodsBefore)
        byClientId[goods.ClientId] = goods;

    // The pages the damage takes, and the goods that lose rows by it.
    std::vector<uint32_t> zeroed;
    uint32_t sealBroken = 0;
    std::set<QString> losing;
    // Whether the damage takes goods rows themselves (their properties and description with them).
    const bool goodsRowsLost = c.Damage == ERepairedStoreDamage::DescriptionOverflowZeroed ||
                               c.Damage == ERepairedStoreDamage::GoodsLeafSealBroken;
    const QString table = c.Damage == ERepairedStoreDamage::PictureLeafZeroed     ? QStringLiteral("PicUnit")
                          : c.Damage == ERepairedStoreDamage::GoodsLeafSealBroken ? QStringLiteral("Goods")
                                                                                  : QStringLiteral("SkuUnit");
    if (c.Damage == ERepairedStoreDamage::DescriptionOverflowZeroed) {
        const std::vector<uint32_t> overflow = PagesOf(QStringLiteral("Goods"), QStringLiteral("overflow"));
        ASSERT_FALSE(overflow.empty()) << "no description takes an overflow page";
        zeroed.push_back(overflow.back());
        for (const SShopGoods& goods : goodsBefore)
            if (goods.NumberId == lengthened)
                losing.insert(goods.ClientId);
    } else {
        const std::vector<uint32_t> leaves = PagesOf(table, QStringLiteral("leaf"));
        ASSERT_GE(leaves.size(), 3u) << "the shop fills too few pages of " << table.toStdString();
        const uint32_t leaf = leaves[leaves.size() / 2];
        if (c.Damage == ERepairedStoreDamage::GoodsLeafSealBroken) {
            for (const int64_t rowid : test::LeafRowids(test::PlainStoreFile(StorePath()), leaf))
                for (const SShopGoods& goods : goodsBefore)
                    if (goods.RowId == rowid)
                        losing.insert(goods.ClientId);
        } else {
            losing = GoodsOnLeaf(table, leaf);
        }
        if (c.Damage == ERepairedStoreDamage::SkuLeafSealBroken ||
            c.Damage == ERepairedStoreDamage::GoodsLeafSealBroken)
            sealBroken = leaf;
        else
            zeroed.push_back(leaf);
        if (c.Damage == ERepairedStoreDamage::SkuLeafAndIndexesZeroed) {
            for (const QString& index :
                 {QStringLiteral("SkuUnit_GoodsId_Index"), QStringLiteral("sqlite_autoindex_SkuUnit_1")}) {
                const std::vector<uint32_t> indexLeaves = PagesOf(index, QStringLiteral("leaf"));
                ASSERT_FALSE(indexLeaves.empty()) << index.toStdString();
                zeroed.push_back(indexLeaves[indexLeaves.size() / 2]);
            }
        }
    }
    ASSERT_FALSE(losing.empty());

    const SRepairResult repair = DamageAndRepair(zeroed, sealBroken);
    ASSERT_EQ(repair.Outcome, ERepairOutcome::Done) << repair.Message.toStdString();

    // Every goods the store now holds with fewer rows than before is marked, and no other (unless nothing
    // told whose rows were lost: then every goods is).
    const std::set<QString> marked = CRefetchMarks(Store().GetThreadConnection()).MarkedGoods();
    const std::map<int64_t, std::multiset<QString>> skusRepaired = SkuRows();
    const std::map<int64_t, std::multiset<QString>> picturesRepaired = PictureRows();
    std::set<QString> lackingRows;
    for (const SShopGoods& goods : ShopGoods()) {
        const auto rowsOf = [&](const auto& rows) {
            const auto it = rows.find(goods.NumberId);
            return it == rows.end() ? std::multiset<QString>() : it->second;
        };
        if (rowsOf(skusRepaired) != rowsOf(skusBefore) || rowsOf(picturesRepaired) != rowsOf(picturesBefore))
            lackingRows.insert(goods.ClientId);
    }
    const QString message = repair.Message;
    if (goodsRowsLost) {
        // The goods rows themselves could not come back whole: they are gone, named, and the download adds
        // them again.
        EXPECT_EQ(ShopGoods().size(), goodsBefore.size() - losing.size());
        EXPECT_TRUE(marked.empty());
        EXPECT_TRUE(lackingRows.empty());
        EXPECT_TRUE(message.contains(QStringLiteral("有 %1 个宝贝未能恢复（“").arg(losing.size())))
            << message.toStdString();
        if (losing.size() == 1) {
            EXPECT_TRUE(message.contains(QStringLiteral("（“%1”）").arg(byClientId.at(*losing.begin()).Title)))
                << message.toStdString();
        }
    } else if (c.Damage == ERepairedStoreDamage::SkuLeafAndIndexesZeroed) {
        EXPECT_EQ(marked.size(), goodsBefore.size());
        EXPECT_TRUE(
            message.contains(QStringLiteral("所有已上传的 %1 个宝贝都已标记为需要重新下载").arg(goodsBefore.size())))
            << message.toStdString();
    } else {
        EXPECT_EQ(marked, losing);
        EXPECT_EQ(lackingRows, losing);
        // The goods are named in the store's order, the first few of them.
        QString first;
        for (const SShopGoods& goods : goodsBefore)
            if (first.isEmpty() && losing.count(goods.ClientId))
                first = goods.Title;
        EXPECT_TRUE(message.contains(
            QStringLiteral("有 %1 个宝贝的SKU、图片或视频未能全部恢复（“%2”").arg(losing.size()).arg(first)))
            << message.toStdString();
    }
    for (const QString& clientId : lackingRows)
        EXPECT_TRUE(marked.count(clientId)) << byClientId.at(clientId).Title.toStdString() << " lost rows unmarked";

    // The seller changes a goods that lost rows and uploads it: refused, named, nothing sent.
    const SShopGoods seller = byClientId.at(*losing.begin());
    const bool sellerStaysLocal = !goodsRowsLost;
    if (c.ChangedBeforeDownload && sellerStaysLocal) {
        ChangePrice(seller.RowId);
        live::Sandbox().ClearRequests();
        const auto run = Upload(seller.RowId);
        CountItemsSentIncomplete("upload before the download");
        EXPECT_TRUE(UpdatedItems().empty());
        EXPECT_EQ(run->RowStates(), std::vector<int32_t>{UploadRowFailed});
        EXPECT_EQ(run->RowTexts().at(0), FormatMessageText(&SMessageTexts::UploadGoodsIncomplete, {seller.Title}));
        EXPECT_EQ(StoredGoods(seller.RowId).UploadStatus, GoodsChanged) << "the refusal wrote the goods' row";
    }

    // A normal download: every goods that lost rows is fetched although its item is unchanged; one the seller
    // changed is a conflict that says what a forced download brings back.
    live::Sandbox().ClearRequests();
    auto second = MakeRun();
    ASSERT_TRUE(RunDownload(*second));
    const std::set<int64_t> fetched = FetchedItems();
    for (const QString& clientId : losing) {
        if (!(c.ChangedBeforeDownload && clientId == seller.ClientId)) {
            EXPECT_TRUE(fetched.count(byClientId.at(clientId).NumberId)) << byClientId.at(clientId).Title.toStdString();
        }
    }
    if (c.ChangedBeforeDownload && sellerStaysLocal) {
        EXPECT_FALSE(fetched.count(seller.NumberId)) << "the seller's change was overwritten unasked";
        ASSERT_EQ(second->OpenConflicts.load(), 1);
        SDownloadResultEntry conflict;
        ASSERT_TRUE(second->Results.EntryAtRow(0, conflict));
        EXPECT_EQ(conflict.RowId, seller.RowId);
        EXPECT_EQ(conflict.Message, FormatMessageText(&SMessageTexts::DownloadChangedGoodsIncomplete, {}));
        EXPECT_EQ(CRefetchMarks(Store().GetThreadConnection()).WaitingCount(), 1);
        ASSERT_TRUE(second->Results.ToggleRow(0));
        ASSERT_TRUE(RunForce(*second));
        EXPECT_EQ(second->ForceDownloaded.load(), 1);
    }
    EXPECT_EQ(CRefetchMarks(Store().GetThreadConnection()).WaitingCount(), 0);
    EXPECT_EQ(SkuRows(), skusBefore);
    EXPECT_EQ(PictureRows(), picturesBefore);
    if (c.Damage == ERepairedStoreDamage::DescriptionOverflowZeroed) {
        std::vector<SGoodsRecord> added;
        for (const SShopGoods& goods : ShopGoods())
            if (goods.NumberId == lengthened)
                added.push_back(StoredGoods(goods.RowId));
        ASSERT_EQ(added.size(), 1u);
        // The listing gives the description's addresses made absolute: its long tail is what must be back.
        EXPECT_TRUE(added.front().Description.endsWith(longTail)) << added.front().Description.size();
    }

    // Whole again, the goods goes up with every SKU and picture its item holds.
    int64_t sentRow = seller.RowId;
    for (const SShopGoods& goods : ShopGoods())
        if (goods.NumberId == seller.NumberId)
            sentRow = goods.RowId;
    ChangePrice(sentRow);
    live::Sandbox().ClearRequests();
    const auto after = Upload(sentRow);
    EXPECT_EQ(after->RowStates(), std::vector<int32_t>{UploadRowUploaded}) << after->RowTexts().at(0).toStdString();
    EXPECT_EQ(UpdatedItems(), std::set<int64_t>{seller.NumberId});
    CountItemsSentIncomplete("upload after the download");
}

INSTANTIATE_TEST_SUITE_P(Damages, RepairedStoreTest, testing::ValuesIn(kRepairedStoreCases),
                         [](const testing::TestParamInfo<SRepairedStoreCase>& info) { return info.param.Name; });

}  // namespace
