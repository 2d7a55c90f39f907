// An item update whose answer never came (lost, late past the wait, the connection or the tunnel gone) may
// have been carried out or not. Sent again blind, it would put the goods back over whatever the seller
// changed on the marketplace since. So its journal row keeps the item's modification time the goods held
// when it was sent (its base) and what it sent, and before the goods' next update the item is looked up:
//
// - the item holds what the goods would send now: in step, nothing is sent (the rows close as after a
//   successful update, and the caller goes on as after one);
// - the item holds nothing but ours (its modification time is a base, or it holds what an update sent):
//   the update is sent, over the time just read;
// - changed otherwise: nothing is sent, and the rows are settled with the goods taken off the upload and
//   saying so, in one write: the seller may download the item, or mark the goods again to upload it over the
//   change; the caller hears `update_result::kChangedOnMarketplace`.
//
// A look-up that cannot be made sends nothing and leaves the rows open. No time is compared but the item's
// own modification time with the one it had: the marketplace's clock and the machine's never meet here.

#include "app/core/dataservice/WebKiss.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/WebKissGoods.h"
#include "app/core/dataservice/GoodsItemConversion.h"
#include "app/core/dataservice/ItemUpdateOutcome.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/SendJournal.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <exception>

bool CWebKiss::ReadItemForLookup(const SGoodsRecord& goods, ZopItem& held, QString& code, QString& message) {
    try {
        m_controller->GetItem(goods.ServerId, goods.NumberId, false, held, code, message);
    } catch (const CXException&) {
        code = update_result::kUndecided;
        message = FormatMessageText(&SMessageTexts::UploadUpdateLookupFailed,
                                    {ExceptionMessageText(std::current_exception())});
        return false;
    }
    // A refusal is told as it is (a session to renew, an item gone): the rows stay for the next look-up.
    if (!IsSuccessCode(code))
        return false;
    // An amount read as 0 would look like a change.
    QString field;
    QString amount;
    if (FindUnreadableAmount(held, field, amount)) {
        code = update_result::kUndecided;
        message = FormatMessageText(&SMessageTexts::UploadUpdateLookupFailed,
                                    {FormatMessageText(&SMessageTexts::DownloadAmountUnreadable, {field, amount})});
        return false;
    }
    return true;
}

void CWebKiss::UpdateItemOnce(const SGoodsRecord& goods, const ZopItem& item, ZopItemResult& result, QString& code,
                              QString& message, std::optional<CStoreTransaction>& decided) {
    CUserDB& store = GetMemberGoodsStore();
    sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
    CSendJournal journal = store.Journal();
    const QString operation = QString::fromUtf16(send_op::kItemUpdate);
    const std::vector<SSendIntent> earlier = journal.Find(goods.ClientId, operation);
    const auto closeEarlier = [&] {
        CStoreTransaction close(connection, CStoreTransaction::ENesting::Refuse);
        for (const SSendIntent& row : earlier)
            journal.Close(row.id);
        close.Commit();
    };
    const QString sent = SentUpdateText(item);
    QString base = goods.LastModifyTime;
    if (!earlier.empty()) {
        // No transaction stays open over the look-up; what the caller's reads wrote (a picture's count of
        // uses) is kept.
        if (decided) {
            decided->Commit();
            decided.reset();
        }
        ZopItem held;
        if (!ReadItemForLookup(goods, held, code, message))
            return;
        std::vector<SOpenUpdate> rows;
        for (const SSendIntent& row : earlier)
            rows.push_back({row.base, row.sent});
        if (FieldsNotHeld(held, goods, sent).isEmpty()) {
            // Whoever made it so, the item holds what the goods would send: in step, as after the update.
            closeEarlier();
            result.iid = goods.ServerId;
            result.num_iid = goods.NumberId;
            result.modified = held.modified;
            code = ZopJsonConverter::kSuccessCode;
            message = ZopJsonConverter::kSuccessMessage;
            return;
        }
        if (TellUpdateOutcome(held, goods, rows) == EUpdateLookup::ChangedSinceSent) {
            code = update_result::kChangedOnMarketplace;
            message = FormatMessageText(&SMessageTexts::UploadChangedOnMarketplace, {});
            // Settled in one write with the goods' mark: without its rows the goods would go over the change
            // at its next upload, so it is taken off the upload and says why; the seller marks it again to
            // send it over the change.
            CStoreTransaction settle(connection, CStoreTransaction::ENesting::Refuse);
            SGoodsRecord stored;
            int64_t rowId = 0;
            if (store.GetGoodsByClientId(goods.ClientId, stored, rowId))
                store.SetGoodsUploadResult(rowId, false, message);
            for (const SSendIntent& row : earlier)
                journal.Close(row.id);
            settle.Commit();
            return;
        }
        // Nothing but ours on the item: the goods goes over it as it was just read.
        base = held.modified;
    }

    CJournalledRequest request(journal, goods.ClientId, operation, QString::number(goods.NumberId), decided,
                               SSentOver{base, sent});
    const auto closeAll = [&] {
        CStoreTransaction close(connection, CStoreTransaction::ENesting::Refuse);
        for (const SSendIntent& row : earlier)
            journal.Close(row.id);
        request.Close();
        close.Commit();
    };
    try {
        m_controller->UpdateItem(item, result, code, message);
    } catch (const CXException&) {
        if (!request.OutcomeUnknown()) {
            closeAll();  // refused, or never sent: the item is as it was
            throw;
        }
        // It may have been carried out: undecided, its rows kept for the look-up before the next update.
        code = update_result::kUndecided;
        message =
            FormatMessageText(&SMessageTexts::UploadUpdateUndecided, {ExceptionMessageText(std::current_exception())});
        return;
    }
    closeAll();
}
