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
// Every time compared is the marketplace's: the row's time is taken from the clock the program keeps of
// the marketplace's, and an add is not sent while that clock is unknown, since an item created before a
// row stamped by a machine clock that runs ahead would be passed over.
//
// "Not found now" is not "made nothing": the marketplace may carry out an add it received after the
// client gave up waiting. The rows are closed as having made nothing by the one rule every journalled
// request follows (CLateOutcomeCheck): only after a look-up that started longer after the youngest row
// than any request can take and found nothing; until then the goods waits, with a message that says from
// when it is tried again. A refusal (an HTTP
// error status, an error answer) made nothing: its row is closed, no look-up, and the failure reaches the
// caller as it is.

#include "app/core/dataservice/WebKiss.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/DateTime.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <algorithm>
#include <map>
namespace {

// The marketplace's clock and the one we keep of it may differ a little: an item created this much
// before the row was written still counts as the add's.
constexpr CTime kClockSlackSeconds = 60;
// More pages than any shop has; ends a walk over answers whose totals keep growing.
constexpr int32_t kMaxLookupPages = 1000;

const QString kAddKey;  // an add is one per goods: its rows have no key

// The goods waits for a late outcome of its adds, the youngest written at `youngestRow`: the message says
// from when (on the machine's clock) it is tried again.
QString AwaitingLateOutcomeMessage(const CLateOutcomeCheck& check, int64_t youngestRow) {
    return FormatMessageText(&SMessageTexts::UploadAddAwaitingLateOutcome, {check.RetryTimeText(youngestRow)});
}

}  // namespace

CWebKiss::SOpenAddTimes CWebKiss::OpenAddTimes(const std::vector<SSendIntent>& rows, int64_t pendingMark) {
    SOpenAddTimes times;
    const auto take = [&times](int64_t started) {
        // A row written while the marketplace's time was unknown has no time: no lower bound for the
        // look-up, and nothing younger than what the other rows say.
        const int64_t bound = std::max<int64_t>(started, 0);
        if (!times.any || bound < times.earliest)
            times.earliest = bound;
        times.latest = std::max(times.latest, bound);
        times.any = true;
    };
    for (const SSendIntent& row : rows)
        take(row.started);
    if (pendingMark > 0)
        take(pendingMark);
    return times;
}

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
    const SOpenAddTimes times = OpenAddTimes(earlier, store.GetPendingAddTime(rowId));
    if (times.any) {
        decided.reset();  // no transaction stays open over the look-up's requests
        // The look-up's start is read before it: only a look-up that starts late enough may show that the
        // adds made nothing.
        const CLateOutcomeCheck check;
        if (FindAddedItem(rowId, goods, times.earliest, result, code, message) || !IsSuccessCode(code))
            return;  // found (a success: the caller stores the ids and closes the rows), or a page refused
        if (!check.ClockKnown()) {
            code = ZopJsonConverter::kUnknownCode;
            message = FormatMessageText(&SMessageTexts::UploadAddClockUnknown, {});
            return;
        }
        if (!check.ShowsMadeNothing(times.latest)) {
            // The add may still be carried out: the goods waits, its rows kept.
            code = ZopJsonConverter::kUnknownCode;
            message = AwaitingLateOutcomeMessage(check, times.latest);
            return;
        }
        // Nothing of theirs is on the marketplace, long after they could still have been carried out:
        // those adds made nothing.
        CStoreTransaction clear(connection, CStoreTransaction::ENesting::Refuse);
        for (const SSendIntent& row : earlier)
            journal.Close(row.id);
        store.SetPendingAddTime(rowId, 0);
        clear.Commit();
    }

    // The add's look-up compares the marketplace's times with the row's: without the marketplace's clock
    // the add is not sent.
    if (!KnownMarketplaceNow()) {
        decided.reset();
        code = ZopJsonConverter::kUnknownCode;
        message = FormatMessageText(&SMessageTexts::UploadAddClockUnknown, {});
        return;
    }
    CJournalledRequest add(journal, goods.ClientId, addOperation, kAddKey, decided);
    const auto adoptOrKeepRow = [&](QString& lookupCode, QString& lookupMessage) {
        try {
            return FindAddedItem(rowId, goods, add.Started(), result, lookupCode, lookupMessage);
        } catch (const CXException& failure) {
            // A store that cannot be read or written is told as it is; it would fail the next look too.
            if (StoreFaultOf(failure) != EStoreFault::None)
                throw;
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
        if (adoptOrKeepRow(lookupCode, lookupMessage)) {
            code = lookupCode;
            message = lookupMessage;
            return;
        }
        // Not on the marketplace yet, or not looked up: the add may still be carried out, so the goods waits
        // with its row kept, and says so now rather than with the transport's words.
        code = ZopJsonConverter::kUnknownCode;
        message = AwaitingLateOutcomeMessage(CLateOutcomeCheck(), add.Started());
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
    code = ZopJsonConverter::kUnknownCode;
    message = FormatMessageText(&SMessageTexts::UploadAddUnconfirmed, {});
}

std::vector<SOpenAdd> CWebKiss::SettleOpenAdds() {
    CUserDB& store = GetMemberGoodsStore();
    sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
    CSendJournal journal = store.Journal();
    std::map<QString, std::vector<SSendIntent>> byGoods;
    for (SSendIntent& row : journal.FindAll(QString::fromUtf16(send_op::kItemAdd)))
        byGoods[row.record].push_back(std::move(row));
    std::vector<SOpenAdd> open;
    for (const auto& [clientId, rows] : byGoods) {
        SGoodsRecord goods;
        int64_t rowId = 0;
        // A goods deleted since has nothing to attach an item to; one holding ids took its item already.
        if (!store.GetGoodsByClientId(clientId, goods, rowId) || goods.NumberId > 0 || !goods.ServerId.isEmpty())
            continue;
        const SOpenAddTimes times = OpenAddTimes(rows, store.GetPendingAddTime(rowId));
        ZopItemResult found;
        QString code, message;
        bool attached = false;
        try {
            attached = FindAddedItem(rowId, goods, times.earliest, found, code, message);
        } catch (const CXException& failure) {
            if (StoreFaultOf(failure) != EStoreFault::None)
                throw;
            attached = false;  // the look-up failed: the goods stays open
        }
        if (!attached) {
            open.push_back({clientId, goods.SellerCode, goods.Title});
            continue;
        }
        // The ids and the close of the rows in one write, as the upload stores an add it took over.
        CStoreTransaction attach(connection, CStoreTransaction::ENesting::Refuse);
        store.SetAddedGoodsIds(rowId, found.iid, found.num_iid);
        for (const SSendIntent& row : rows)
            journal.Close(row.id);
        attach.Commit();
    }
    return open;
}

bool CWebKiss::FindAddedItem(int64_t rowId, const SGoodsRecord& goods, CTime addStarted, ZopItemResult& found,
                             QString& code, QString& message) {
    CUserDB& store = GetMemberGoodsStore();
    // A row without a time bounds nothing: every item of the goods's code and title may be the add's.
    const CTime earliest = addStarted > 0 ? addStarted - kClockSlackSeconds : 0;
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
