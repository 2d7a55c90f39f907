// An add whose outcome is unknown (a time-out, a connection lost after sending, a tunnel that failed, an
// answer without the item's ids, a kill of the program while the add was out) may still have created the
// item. Sending it again blindly would put the goods on the marketplace twice, so the item is looked for
// first, on the pages of the items on sale and in the warehouse. The add's row in the intent journal,
// written before it was sent, says that it may have happened and since when.
//
// Only an item the add itself can have made is taken: one created since its row was written, whose outer
// id and title are the goods's, and that no other local goods names (a copy of a goods has the code and
// title of its original: the original's item is never the copy's). Another item that shares the seller's
// code is never taken over: a publish would overwrite it.
//
// When nothing of the goods's own is found, the row stays: the item may still show up later, so the next
// upload looks again (by the same rules) before it adds. A refusal (an HTTP error status, an error answer)
// made nothing: its row is closed, no look-up, and the failure reaches the caller as it is.

#include "app/core/dataservice/WebKiss.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "app/core/dataservice/WebKissController.h"
#include "app/core/dataservice/WebKissTexts.h"
#include "common/DateTime.h"
#include "common/XException.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

namespace {

// The marketplace's clock and the one we keep of it may differ a little: an item created this much
// before the row was written still counts as the add's.
constexpr CTime kClockSlackSeconds = 60;
// More pages than any shop has; ends a walk over answers whose totals keep growing.
constexpr int32_t kMaxLookupPages = 1000;

const QString kAddKey;  // an add is one per goods: its rows have no key

}  // namespace

void CWebKiss::AddItemOrAdopt(int64_t rowId, const SGoodsRecord& goods, const ZopItem& item, ZopItemResult& result,
                              QString& code, QString& message, std::optional<CStoreTransaction>& decided) {
    CUserDB& store = GetMemberGoodsStore();
    sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
    CSendJournal journal = store.Journal();
    const QString addOperation = QString::fromUtf16(send_op::kItemAdd);

    // Earlier adds of this goods whose outcome is unknown: their rows, or the mark an older program left.
    // Their item is looked for before anything is sent; a failed look-up ends the upload with the rows
    // kept, so the goods is never added without looking.
    const std::vector<SSendIntent> earlier = journal.Find(goods.ClientId, addOperation);
    CTime earliest = store.GetPendingAddTime(rowId);
    for (const SSendIntent& row : earlier)
        if (earliest <= 0 || row.started < earliest)
            earliest = row.started;
    if (earliest > 0) {
        decided.reset();  // no transaction stays open over the look-up's requests
        if (FindAddedItem(rowId, goods, earliest, result, code, message) || !IsSuccessCode(code))
            return;  // found (a success: the caller stores the ids and closes the rows), or a page refused
        // Nothing of theirs is on the marketplace: those adds made nothing.
        CStoreTransaction clear(connection, CStoreTransaction::ENesting::Refuse);
        for (const SSendIntent& row : earlier)
            journal.Close(row.id);
        store.SetPendingAddTime(rowId, 0);
        clear.Commit();
    }

    CJournalledRequest add(journal, goods.ClientId, addOperation, kAddKey, decided);
    const auto adoptOrKeepRow = [&](QString& lookupCode, QString& lookupMessage) {
        try {
            return FindAddedItem(rowId, goods, add.Started(), result, lookupCode, lookupMessage);
        } catch (const CXException&) {
            return false;  // the look-up failed too: the row stays, the next upload looks again
        }
    };
    try {
        m_controller->AddItem(item, result, code, message);
    } catch (const CXException&) {
        if (!add.OutcomeUnknown()) {
            add.Close();  // refused, or never sent: nothing was made
            throw;
        }
        QString lookupCode, lookupMessage;
        if (!adoptOrKeepRow(lookupCode, lookupMessage))
            throw;
        code = lookupCode;
        message = lookupMessage;
        return;
    }
    if (!IsSuccessCode(code)) {
        add.Close();  // an answer came: a refusal made nothing
        return;
    }
    if (result.num_iid > 0 && !result.iid.isEmpty())
        return;  // the caller stores the ids and closes the row with them
    // "Success" without the item's ids: something may have been made, and nothing names it.
    result = ZopItemResult();
    QString lookupCode, lookupMessage;
    if (adoptOrKeepRow(lookupCode, lookupMessage)) {
        code = lookupCode;
        message = lookupMessage;
        return;
    }
    code = QStringLiteral("1001");
    message = WebKissMessage(&SMessageTexts::UploadAddUnconfirmed, {});
}

bool CWebKiss::FindAddedItem(int64_t rowId, const SGoodsRecord& goods, CTime addStarted, ZopItemResult& found,
                             QString& code, QString& message) {
    CUserDB& store = GetMemberGoodsStore();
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
                // Another local goods's item was not made by this add.
                if (store.OtherGoodsNamesItem(rowId, candidate.iid, candidate.num_iid))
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
