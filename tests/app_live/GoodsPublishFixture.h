#pragma once
// The publish tests' fixture: the data service against the stand-in with new goods made from shop items
// (SKUs of custom values, several pictures and videos), and what the stand-in received and holds.

#include "DataServiceFixture.h"

#include "app/core/dataservice/GoodsItemConversion.h"
#include "common/NetworkCfg.h"
#include "database/SendJournal.h"

#include <algorithm>

namespace live {

constexpr int32_t kStockGroup = 2;

class GoodsPublishTest : public DataServiceTest {
protected:
    void SetUp() override {
        DataServiceTest::SetUp();
        SUserInfo info = user->GetUserInfo();
        info.PicCount = 5;
        info.SkuPicCount = 5;
        user->SetUserInfo(info);
        // A small shop keeps the title look-ups short.
        Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"items", 40}});
    }

    // A goods made from a shop item with SKUs of custom values and several pictures, as new: no ids, every
    // picture and video still to be sent, the main picture a local file, the others the host's addresses.
    int64_t NewGoods(const QString& title, const QString& outerId, SGoodsRecord& goods) {
        QString code;
        for (const ZopItemIdRecord& entry : ListShop(code)) {
            const ZopItem market = MarketItem(entry.num_iid);
            bool custom = false;
            for (const ZopItemSku& sku : market.skus)
                custom = custom || (sku.properties.contains(u';') && sku.properties.contains(u":-"));
            if (!custom || market.images.size() < 2)
                continue;
            SDownloaded d = Download(QString(), entry.num_iid);
            EXPECT_EQ(d.code, QStringLiteral("1000"));
            d.goods.ServerId.clear();
            d.goods.NumberId = 0;
            d.goods.Title = title;
            d.goods.SellerCode = outerId;
            d.goods.ApproveStatus = -2;
            for (SPicUnit& p : d.pictures) {
                p.ImgStatus = 2;
                p.PicServerId.clear();
                if (p.Type == 0 && p.PicIndex == 0)
                    p.Url.clear();
            }
            // The seller's own values last, as the SKU editor writes them.
            for (SSkuUnit& sku : d.skus) {
                QStringList pairs = sku.Properties.split(u';');
                std::stable_partition(pairs.begin(), pairs.end(),
                                      [](const QString& pair) { return !pair.contains(u":-"); });
                sku.Properties = pairs.join(u';');
                ZopItemSku reordered;
                reordered.properties = sku.Properties;
                sku.Extension = ConvertItemSku(reordered).Extension;
            }
            for (SVideoUnit& v : d.videos) {
                v.VideoStatus = 2;
                v.VideoServerId = 0;
            }
            const int64_t rowId = StoreDownloaded(d, Store().GetSpecialGroupId(kStockGroup));
            user->ReloadGoodsGroups();  // the groups count the goods stored beside them
            goods = StoredGoods(rowId);
            return rowId;
        }
        ADD_FAILURE() << "no shop item with custom SKU values and two pictures";
        return 0;
    }

    void UseRetryTimes(int32_t tries) {
        CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
        auto* cfg = new CNetworkCfg(*holder.Get());
        cfg->AuctionWSServer.ZopRetryTimes = tries;
        holder.Reset(cfg);
    }

    std::vector<SPicUnit> Pictures(const SGoodsRecord& goods) {
        std::vector<SPicUnit> pictures;
        Store().GetPicUnitProperty(goods.ClientId, pictures);
        return pictures;
    }

    // How many of the shop's items (any state) carry the title.
    int ItemsTitled(const QString& title) {
        QString code;
        int count = 0;
        for (const ZopItemIdRecord& entry : ListShop(code))
            count += MarketItem(entry.num_iid).title == title;
        return count;
    }

    // An item on sale since long before the test, with a seller's code: the kind of item a new goods
    // with the same code must never take over.
    SItemOuterId OldItemWithSellerCode() {
        std::vector<SItemOuterId> items;
        int32_t total = 0;
        QString code, message;
        WebKiss().Controller().GetItemPageWithOuterIds(true, 1, items, total, code, message);
        EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        for (const SItemOuterId& item : items)
            if (!item.outer_id.isEmpty())
                return item;
        ADD_FAILURE() << "no item on sale with an outer id";
        return SItemOuterId();
    }

    // The gateway methods the stand-in received since the requests were cleared, in order.
    std::vector<std::string> MethodsInOrder() {
        std::vector<std::string> methods;
        const nlohmann::json requests = Sandbox().Requests();
        const nlohmann::json& list =
            requests.is_array() ? requests : requests.value("requests", nlohmann::json::array());
        for (const nlohmann::json& request : list) {
            const nlohmann::json params = request.value("params", nlohmann::json::object());
            if (params.is_object() && params.contains("method"))
                methods.push_back(params.value("method", std::string()));
        }
        return methods;
    }

    // Whether an add of the goods of the row may have been carried out without its ids stored: its row in
    // the intent journal, or the mark an older program left.
    bool AddInDoubt(int64_t rowId) {
        const SGoodsRecord goods = StoredGoods(rowId);
        return Store().GetPendingAddTime(rowId) > 0 || !CSendJournal(Store().GetThreadConnection())
                                                            .Find(goods.ClientId, QString::fromUtf16(send_op::kItemAdd))
                                                            .empty();
    }

    bool LookedUp() {
        return !MethodRequests("zanvel.items.onsale.get").empty() ||
               !MethodRequests("zanvel.items.inventory.get").empty();
    }
};

}  // namespace live
