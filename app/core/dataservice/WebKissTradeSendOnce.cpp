// A trade's consign or rating sent once: the trade-side counterpart of the goods publish. The intent row, the
// look-up of a request in doubt on the trade's full information and the store of the trade's new state with
// the close of its rows are all here; a batch run only chooses the trades, paces the stores and counts.

#include "app/core/dataservice/WebKiss.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "common/ExactlyTime.h"
#include "common/MainLanguage.h"
#include "common/ServiceResult.h"
#include "common/XException.h"
#include "database/SendJournal.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"

namespace {

using EOutcome = STradeSent::EOutcome;

// The marketplace's refusal of a consign or rating that was carried out already.
bool RefusedAsDone(const QString& code, bool consign) {
    return code.endsWith(consign ? u",subcode:trade-already-consigned" : u",subcode:trade-already-rated");
}

STradeSent Failed(QString message) {
    STradeSent sent;
    sent.Outcome = EOutcome::Failed;
    sent.Message = std::move(message);
    return sent;
}

STradeSent Undecided() {
    STradeSent sent;
    sent.Outcome = EOutcome::Undecided;
    return sent;
}

STradeSent Done(std::vector<int64_t> rows) {
    STradeSent sent;
    sent.Outcome = EOutcome::Done;
    sent.Rows = std::move(rows);
    CExactlyTime::instance()->GetTimeText(sent.DoneTime);
    return sent;
}

}  // namespace

std::optional<bool> CWebKiss::TradeCarriedOut(const STradeChange& change) {
    CTradeInfo trade;
    QString code, text;
    try {
        GetTradeFullInfo(change.Tid, trade, code, text);
    } catch (const CXException&) {
        return std::nullopt;
    }
    if (!IsSuccessCode(code))
        return std::nullopt;
    if (change.Consign)
        return trade.status == trade_status::kWaitBuyerConfirmGoods || trade.status == trade_status::kTradeFinished;
    return trade.seller_rate != 0;
}

STradeSent CWebKiss::SendTradeOnce(const STradeChange& change, bool repeatRenewed,
                                   const std::function<void()>& beforeSend) {
    CTradeDB& store = GetMemberTradeStore();
    const QString operation = QString::fromUtf16(change.Consign ? send_op::kConsign : send_op::kRating);
    CSendJournal journal = store.Journal();

    // The look for earlier rows and the new row are one write (see CJournalledRequest); IMMEDIATE, so that
    // the row's write never meets another connection's half-way.
    std::optional<CStoreTransaction> decided(std::in_place, store.GetConnection(), CStoreTransaction::ELock::Immediate);
    // A request of this trade whose outcome stayed unknown (its answer lost, the program killed): the
    // trade says whether it was carried out before anything is sent again. Not carried out yet is not
    // "never": a request the marketplace received may still be carried out after the client stopped
    // waiting, so the rows are closed as having made nothing only by a look-up that started long enough
    // after the youngest of them (CLateOutcomeCheck); until then the trade waits.
    const std::vector<SSendIntent> earlier = journal.Find(change.Tid, operation);
    if (!earlier.empty()) {
        decided.reset();  // the trade is read on the marketplace first
        const CLateOutcomeCheck check;
        const std::optional<bool> done = TradeCarriedOut(change);
        if (!done)
            return Undecided();
        if (*done) {
            std::vector<int64_t> rows;
            for (const SSendIntent& row : earlier)
                rows.push_back(row.id);
            return Done(std::move(rows));
        }
        const int64_t youngest = CLateOutcomeCheck::Youngest(earlier);
        if (!check.ClockKnown())
            return Failed(FormatMessageText(&SMessageTexts::TradeClockUnknown, {}));
        if (!check.ShowsMadeNothing(youngest))
            return Undecided();  // a late outcome may still come: the trade waits
        CStoreTransaction close(store.GetConnection());
        for (const SSendIntent& row : earlier)
            journal.Close(row.id);
        close.Commit();
    }
    // The row's time bounds its look-up: without the marketplace's clock nothing is sent.
    if (!KnownMarketplaceNow())
        return Failed(FormatMessageText(&SMessageTexts::TradeClockUnknown, {}));

    QString answered;
    QString answeredCode;
    QString rated;  // the marketplace's time of the rating this request made
    const auto operationCall = [&](QString& code, QString& text) {
        if (change.Consign)
            SendDelivery(change.Tid, change.CompanyCode, change.OutSid, *change.Trade, code, text, change.Memo);
        else
            AddTradeRate(change.Tid, change.RatingText, rated, code, text);
        answered = text.isEmpty() ? code : text;
        answeredCode = code;
    };
    CJournalledRequest request(journal, change.Tid, operation, QString(), decided);
    if (beforeSend)
        beforeSend();
    QString error;
    int result = ServiceResultFailure;
    try {
        if (repeatRenewed) {
            result = RunServiceOperation(error, operationCall);
        } else {
            QString code;
            QString text;
            operationCall(code, text);
            result = CheckServiceResult(error, code, text);
        }
    } catch (const CXException&) {
        if (!request.OutcomeUnknown()) {
            request.Close();  // never sent: nothing was carried out
            throw;
        }
        // The answer was lost: the trade tells what became of the request.
        const std::optional<bool> done = TradeCarriedOut(change);
        if (!done)
            return Undecided();  // the row stays: the next run looks again
        if (*done)
            return Done({request.Id()});
        // Not carried out yet, but it may still be: the row stays, and the trade waits as undecided.
        return Undecided();
    }
    // The marketplace refuses a second consign or rating of a trade: the trade is consigned or rated.
    if (result == ServiceResultSuccess || RefusedAsDone(answeredCode, change.Consign)) {
        STradeSent done = Done({request.Id()});
        if (result == ServiceResultSuccess && !rated.isEmpty())
            done.DoneTime = rated;
        return done;
    }
    request.Close();  // refused: nothing was carried out
    STradeSent sent;
    if (result == ServiceResultFailure)
        return Failed(error.isEmpty() ? answered : error);
    if (result == ServiceResultSessionLost) {
        sent.Outcome = EOutcome::SessionLost;
        sent.Message = answered;
    } else {
        sent.Outcome = EOutcome::SessionRenewed;
    }
    return sent;
}

void CWebKiss::StoreTradeDone(const STradeChange& change, const STradeSent& sent) {
    CTradeDB& store = GetMemberTradeStore();
    // The trade's new state and the close of its journal rows in one commit.
    CStoreTransaction transaction(store.GetConnection());
    CSendJournal journal = store.Journal();
    for (const int64_t row : sent.Rows)
        journal.Close(row);
    if (!change.Consign) {
        // A rated trade has nothing left for the seller to do. It leaves with its order lines.
        store.DeleteATrade(change.Tid);
        transaction.Commit();
        return;
    }
    CTradeInfo consigned;
    consigned.status = trade_status::kWaitBuyerConfirmGoods;
    consigned.consign_time = sent.DoneTime;
    store.UpdateTradeFields(change.RowId, consigned, {QStringLiteral("status"), QStringLiteral("consign_time")});
    transaction.Commit();
}
