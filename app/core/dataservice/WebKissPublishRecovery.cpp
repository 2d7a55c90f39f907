// An add whose answer is lost in the transport (a time-out, a broken connection) may still have created
// the item. Sending it again blindly would put the goods on the marketplace twice, so the item is looked
// for first: by the goods's outer id on the pages of the items on sale and in the warehouse, or, for a
// goods without one, by its title among the items listed since the add began. A found item is taken as
// the add's result; only when none is found does the transport's failure reach the caller.

#include "app/core/dataservice/WebKiss.h"

#include "app/core/dataservice/WebKissController.h"
#include "common/ExactlyTime.h"
#include "common/XException.h"

namespace {

// The marketplace's clock and ours may differ a little: the window of the title look-up is widened by it.
constexpr CTime kClockSlackSeconds = 120;
// More pages than any shop has; ends a walk over answers whose totals keep growing.
constexpr int32_t kMaxLookupPages = 1000;
// The goods list's "all items" selector.
constexpr int32_t kAllItems = 5;

CTime ServerNow() {
    CTime now = 0;
    CExactlyTime::instance()->GetTime(now);
    return now;
}

}  // namespace

void CWebKiss::AddItemOrAdopt(const SGoodsRecord& goods, const ZopItem& item, ZopItemResult& result, QString& code,
                              QString& message) {
    const CTime addStarted = ServerNow();
    try {
        m_controller->AddItem(item, result, code, message);
    } catch (const CXException&) {
        ZopItemResult found;
        bool adopted = false;
        try {
            adopted = FindAddedItem(goods, addStarted, found);
        } catch (const CXException&) {
            // The look-up failed too: the add's own failure is the one to report.
        }
        if (!adopted)
            throw;
        result = found;
        code = ZopJsonConverter::kSuccessCode;
        message = ZopJsonConverter::kSuccessMessage;
    }
}

bool CWebKiss::FindAddedItem(const SGoodsRecord& goods, CTime addStarted, ZopItemResult& found) {
    if (!goods.SellerCode.isEmpty()) {
        for (const bool onsale : {true, false}) {
            int32_t fetched = 0;
            for (int32_t page = 1; page <= kMaxLookupPages; ++page) {
                std::vector<SItemOuterId> items;
                int32_t total = 0;
                QString code, message;
                m_controller->GetItemPageWithOuterIds(onsale, page, items, total, code, message);
                if (!IsSuccessCode(code))
                    break;
                for (const SItemOuterId& candidate : items) {
                    if (candidate.outer_id == goods.SellerCode) {
                        found.iid = candidate.iid;
                        found.num_iid = candidate.num_iid;
                        return true;
                    }
                }
                fetched += int32_t(items.size());
                if (items.empty() || fetched >= total)
                    break;
            }
        }
        return false;
    }

    std::vector<ZopItemIdRecord> listed;
    int32_t total = 0;
    QString code, message;
    GetGoodsList(QString(), QString(), kAllItems, addStarted - kClockSlackSeconds, ServerNow() + kClockSlackSeconds,
                 goods.Title, listed, total, code, message);
    if (!IsSuccessCode(code))
        return false;
    for (const ZopItemIdRecord& candidate : listed) {
        ZopItem item;
        m_controller->GetItem(candidate.iid, candidate.num_iid, false, item, code, message);
        if (IsSuccessCode(code) && item.title == goods.Title) {
            found.iid = item.iid.isEmpty() ? candidate.iid : item.iid;
            found.num_iid = item.num_iid > 0 ? item.num_iid : candidate.num_iid;
            found.modified = item.modified;
            return true;
        }
    }
    return false;
}
