// An add whose outcome is unknown (a time-out, a connection lost after sending) may still have created
// the item. Sending it again blindly would put the goods on the marketplace twice, so the item is looked
// for first, on the pages of the items on sale and in the warehouse. Only an item the add itself can
// have made is taken: one created since the add began whose outer id and title are the goods's. Another
// item that shares the seller's code is never taken over: a publish would overwrite it.
//
// When nothing of the goods's own is found, the goods stays without ids and the add's start is kept in
// the store: the item may still show up later, so the next upload looks again (by the same rules) before
// it adds. A refusal (an HTTP error status, an error answer) made nothing: no look-up, and the failure
// reaches the caller as it is.

#include "app/core/dataservice/WebKiss.h"

#include "Network/SendOnce.h"
#include "app/core/MemberGoodsStore.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/DateTime.h"
#include "common/ExactlyTime.h"
#include "common/XException.h"
#include "database/UserDB.h"

namespace {

// The marketplace's clock and ours may differ a little: an item created this much before the add began
// still counts as the add's.
constexpr CTime kClockSlackSeconds = 300;
// More pages than any shop has; ends a walk over answers whose totals keep growing.
constexpr int32_t kMaxLookupPages = 1000;

CTime ServerNow() {
    CTime now = 0;
    CExactlyTime::instance()->GetTime(now);
    return now;
}

}  // namespace

void CWebKiss::AddItemOrAdopt(int64_t rowId, const SGoodsRecord& goods, const ZopItem& item, ZopItemResult& result,
                              QString& code, QString& message) {
    CUserDB& store = GetMemberGoodsStore();
    // An earlier add of this goods was lost: its item is looked for before anything is sent. A failed
    // look-up ends the upload with the mark kept, so the goods is never added without looking.
    const CTime earlierAdd = store.GetPendingAddTime(rowId);
    if (earlierAdd > 0) {
        if (FindAddedItem(goods, earlierAdd, result, code, message) || !IsSuccessCode(code))
            return;  // found (a success), or a page refused: the refusal is the outcome, the mark stays
    }

    const CTime addStarted = ServerNow();
    const CSendOnceScope sendOnce;
    try {
        m_controller->AddItem(item, result, code, message);
    } catch (const CXException&) {
        if (!sendOnce.OutcomeUnknown()) {
            // Refused, or never sent: nothing was made, by this add nor (the look-up above found nothing)
            // by the earlier one.
            if (earlierAdd > 0)
                store.SetPendingAddTime(rowId, 0);
            throw;
        }
        bool adopted = false;
        QString lookupCode, lookupMessage;
        try {
            adopted = FindAddedItem(goods, addStarted, result, lookupCode, lookupMessage);
        } catch (const CXException&) {
            // The look-up failed too: the add's own failure is the one to report.
        }
        if (adopted) {
            code = lookupCode;
            message = lookupMessage;
            return;
        }
        store.SetPendingAddTime(rowId, addStarted);
        throw;
    }
    // An answer came, so the outcome is known: a refusal made nothing. A success's mark ends when the caller
    // has stored the item's ids, never before: the goods is not left without both.
    if (earlierAdd > 0 && !IsSuccessCode(code))
        store.SetPendingAddTime(rowId, 0);
}

bool CWebKiss::FindAddedItem(const SGoodsRecord& goods, CTime addStarted, ZopItemResult& found, QString& code,
                             QString& message) {
    const CTime earliest = addStarted - kClockSlackSeconds;
    code = ZopJsonConverter::kSuccessCode;
    message = ZopJsonConverter::kSuccessMessage;
    for (const bool onsale : {true, false}) {
        int32_t fetched = 0;
        for (int32_t page = 1; page <= kMaxLookupPages; ++page) {
            std::vector<SItemOuterId> items;
            int32_t total = 0;
            m_controller->GetItemPageWithOuterIds(onsale, page, items, total, code, message);
            // A refused page may hold the item: nothing can be ruled out without it.
            if (!IsSuccessCode(code))
                return false;
            for (const SItemOuterId& candidate : items) {
                CTime created = 0;
                if (candidate.outer_id != goods.SellerCode || candidate.title != goods.Title ||
                    !TryParseDateTime(candidate.created, created) || created < earliest)
                    continue;
                found.iid = candidate.iid;
                found.num_iid = candidate.num_iid;
                found.modified = candidate.created;
                return true;
            }
            fetched += int32_t(items.size());
            if (items.empty() || fetched >= total)
                break;
        }
    }
    return false;
}
