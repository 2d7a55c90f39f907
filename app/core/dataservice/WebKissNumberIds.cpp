/*
 * Fills in the numeric ids of the member's goods from the marketplace's answers, matching each by
 * its iid. One path asks for a single item; the other walks the pages of items on sale or in the
 * inventory and writes what they list under one transaction.
 */
#include "app/core/dataservice/WebKiss.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/dataservice/WebKissController.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

namespace {

// More pages than any shop has; ends a walk over answers whose totals keep growing.
constexpr int32_t kMaxNumberIdPages = 1000;

}  // namespace

// A refusal is told by the return value alone: the code and message stay in here.
bool CWebKiss::GetNumberIds(const QString& iid) {
    ZopOnsaleItemRecord ids;
    QString code, message;
    m_controller->GetNumberIds(iid, ids, code, message);
    if (!IsSuccessCode(code))
        return false;
    GetMemberGoodsStore().UpdateNumberID(ids.num_iid, iid);
    return true;
}

bool CWebKiss::StoreNumberIdPages(bool onsale, QString& code) {
    CUserDB& store = GetMemberGoodsStore();
    sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
    // A page that fails leaves the ids as they were, and so does an exception.
    CStoreTransaction transaction(connection, CStoreTransaction::ENesting::Refuse);
    int32_t fetched = 0;
    for (int32_t page = 1; page <= kMaxNumberIdPages; ++page) {
        std::vector<ZopOnsaleItemRecord> items;
        int32_t total = 0;
        QString message;
        if (onsale)
            m_controller->GetItemsOnsale(page, items, total, code, message);
        else
            m_controller->GetItemsInventory(page, items, total, code, message);
        if (!IsSuccessCode(code))
            return false;
        for (const ZopOnsaleItemRecord& item : items)
            store.UpdateNumberID(item.num_iid, item.iid);
        // The walk ends on the running count: with a total of 45 and pages of 20, the count goes
        // 20, 40, 45 and page 3 is the last. An empty page ends it too, since a total that is too
        // high would otherwise keep it asking.
        fetched += int32_t(items.size());
        if (items.empty() || fetched >= total)
            break;
    }
    transaction.Commit();
    return true;
}

bool CWebKiss::GetOnsaleItems(QString& code) { return StoreNumberIdPages(true, code); }

bool CWebKiss::GetInventoryItems(QString& code) { return StoreNumberIdPages(false, code); }
