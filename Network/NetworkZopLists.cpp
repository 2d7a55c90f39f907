// The goods list and the item look-ups: the list page by page, one item in full or only its address,
// the item numbers of an iid, and one page of the items on sale or in the warehouse.

#include "Network/NetworkController.h"

#include "Network/ZopNick.h"

#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"

#include <nlohmann/json.hpp>

namespace {

using HttpTexts = error_msgs_detail::SHttpController;

constexpr int32_t kGoodsListPageSize = 999;
constexpr int32_t kItemPageSize = 200;

const QString kItemFields = QStringLiteral(
    "iid,num_iid,title,outer_id,nick,type,cid,seller_cids,props,desc,pic_url,num,valid_thru,list_time,"
    "stuff_status,location,price,post_fee,express_fee,ems_fee,has_discount,freight_payer,has_invoice,"
    "has_warranty,is_lightning_consignment,has_showcase,modified,increment,auto_repost,approve_status,"
    "postage_id,auction_point,property_alias,item_img,prop_img,sku,input_pids,input_str,is_timing,detail_url,"
    "video.id,video.video_id,video.url,video.previewurl,auto_fill,violation");

QString ApproveStatusOfListKind(int32_t listKind) {
    switch (listKind) {
    case 1:
        return QStringLiteral("onsale");
    case 2:
        return QStringLiteral("instock");
    case 3:
        return QStringLiteral("irregular");
    case 5:
        return QStringLiteral("all");
    default:
        return QString();
    }
}

}  // namespace

const QString& CNetworkController::ItemDownloadFields() { return kItemFields; }

void CNetworkController::DownloadGoodsList(const QString& cid, const QString& sellerCids, int32_t listKind,
                                           const QString& startDate, const QString& endDate, const QString& keyword,
                                           std::vector<ZopItemIdRecord>& items, int32_t& total, QString& code,
                                           QString& message) {
    const QString method = GetNetworkCfg()->ZOPServer.ZOPItemsDownload;
    total = 0;
    int32_t pageCount = 1;
    for (int32_t pageNo = 1; pageNo <= pageCount; ++pageNo) {
        const QString answer = SendZopRequest(
            method,
            [&](ZopParamMap& params) {
                params.Set(QStringLiteral("approve_status"), ApproveStatusOfListKind(listKind));
                if (!cid.isEmpty())
                    params.Set(QStringLiteral("cid"), cid);
                if (!sellerCids.isEmpty())
                    params.Set(QStringLiteral("seller_cids"), sellerCids);
                params.Set(QStringLiteral("start_date"), startDate);
                params.Set(QStringLiteral("end_date"), endDate);
                if (!keyword.isEmpty())
                    params.Set(QStringLiteral("q"), keyword);
                params.Set(QStringLiteral("page_no"), pageNo);
                params.Set(QStringLiteral("page_size"), kGoodsListPageSize);
            },
            QStringLiteral("HTTPCTLERR_GET_GOODSLIST"), &HttpTexts::GetGoodsList);
        const size_t before = items.size();
        int32_t pageTotal = 0;
        m_converter.ParseItemsDownload(answer, items, pageTotal, code, message);
        // A page that failed ends the listing with its own code: the caller must not take what came
        // before it for the whole shop. The total stays the one the first page reported.
        if (code != ZopJsonConverter::kSuccessCode)
            return;
        if (pageNo == 1) {
            total = pageTotal;
            pageCount = pageTotal / kGoodsListPageSize + (pageTotal % kGoodsListPageSize != 0 ? 1 : 0);
        }
        // A page without entries means the shop has no more, whatever total it claimed: a total far
        // above the real count must not turn into a long run of empty requests.
        if (items.size() == before)
            return;
    }
}

void CNetworkController::GetItem(const QString& iid, int64_t numIid, bool detailUrlOnly, ZopItem& item, QString& code,
                                 QString& message) {
    const QString nick = ZopNickForRequest(GetLoginNick());
    const QString method = GetNetworkCfg()->ZOPServer.ZOPItemGet;
    const QString answer = SendZopRequest(
        method,
        [&](ZopParamMap& params) {
            // The trailing blank of the address-only list is part of what the marketplace expects.
            params.Set(QStringLiteral("fields"), detailUrlOnly ? QStringLiteral("detail_url ") : kItemFields);
            SetItemIdentity(params, iid, numIid);
            params.Set(QStringLiteral("nick"), nick);
        },
        QStringLiteral("HTTPCTLERR_DOWNLOAD_GOOD"), &HttpTexts::DownloadGood);
    m_converter.ParseItem(answer, item, code, message);
}

void CNetworkController::GetNumberIds(const QString& iid, ZopOnsaleItemRecord& ids, QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPItemGet,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("fields"), QStringLiteral("iid,num_iid"));
            params.Set(QStringLiteral("iid"), iid);
        },
        QStringLiteral("HTTPCTLERR_GET_NUMBERID"), &HttpTexts::GetNumberID);
    m_converter.ParseNumberIds(answer, ids, code, message);
}

QString CNetworkController::GetItemIdPage(const QString& method, int32_t pageNo) {
    return SendZopRequest(
        method,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("fields"), QStringLiteral("iid,num_iid"));
            params.Set(QStringLiteral("page_no"), pageNo);
            params.Set(QStringLiteral("page_size"), kItemPageSize);
        },
        QStringLiteral("HTTPCTLERR_GET_NUMBERID"), &HttpTexts::GetNumberID);
}

void CNetworkController::GetItemsOnsale(int32_t pageNo, std::vector<ZopOnsaleItemRecord>& items, int32_t& total,
                                        QString& code, QString& message) {
    m_converter.ParseItemsOnsale(GetItemIdPage(GetNetworkCfg()->ZOPServer.ZOPItemsOnsaleGet, pageNo), items, total,
                                 code, message);
}

void CNetworkController::GetItemsInventory(int32_t pageNo, std::vector<ZopOnsaleItemRecord>& items, int32_t& total,
                                           QString& code, QString& message) {
    m_converter.ParseItemsInventory(GetItemIdPage(GetNetworkCfg()->ZOPServer.ZOPItemsInventoryGet, pageNo), items,
                                    total, code, message);
}
