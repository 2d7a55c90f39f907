#include "TradeManager/BatchTradeRun.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKissTrades.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "common/ErrorMsgs.h"
#include "common/ExactlyTime.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/ServiceHooks.h"
#include "common/ServiceResult.h"
#include "common/SideThread.h"
#include "common/XException.h"
#include "database/SendJournal.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"

#include <cstdint>
#include <exception>
#include <future>
#include <utility>

namespace {

// What the worker ended with for a trade besides the service's classes: the session was renewed at the
// very first trade.
constexpr int kRenewedAtFirstTrade = ServiceResultSessionRenewed;
// The request may have been carried out and the trade could not be read to tell: neither done nor failed.
constexpr int kOutcomeUndecided = -1;

bool SameText(const QString& a, const char16_t* b) {
    return a.compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
}

// The marketplace's refusal of a consign or rating that was carried out already.
bool RefusedAsDone(const QString& code, bool consign) {
    return code.endsWith(consign ? u",subcode:trade-already-consigned" : u",subcode:trade-already-rated");
}

CTradeDB* MemberTradeStore() {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center != nullptr ? center->GetLoginedUser() : nullptr;
    return user != nullptr ? user->GetTradeDB() : nullptr;
}

}  // namespace

int32_t CheckConsignItems(CTradeDB& store, std::vector<int64_t>& rowKeys, std::vector<SConsignItem>& items) {
    std::vector<SDeliveryInfo> deliveries;
    store.GetDeliveryInformation(rowKeys, deliveries);
    std::vector<int64_t> skipped;
    for (size_t i = 0; i < rowKeys.size() && i < deliveries.size(); ++i) {
        const SDeliveryInfo& delivery = deliveries[i];
        const bool virtualGoods = delivery.shipping == shipping_type::kVirtual;
        const bool hasCompany = !delivery.company_code.isEmpty();
        const bool taken = virtualGoods || (hasCompany && !delivery.out_sid.isEmpty()) ||
                           (hasCompany && (SameText(delivery.company_code, kNoLogisticsCompanyCode) ||
                                           SameText(delivery.type, trade_type::kCod)));
        if (!taken) {
            skipped.push_back(rowKeys[i]);
            continue;
        }
        SConsignItem item{rowKeys[i], delivery.tid, delivery.out_sid, delivery.company_code};
        // Virtual goods travel with the no-logistics company: the marketplace knows the kind of delivery
        // by it and refuses a consignment that names no company at all.
        if (virtualGoods && item.company_code.isEmpty())
            item.company_code = QString::fromUtf16(kNoLogisticsCompanyCode);
        items.push_back(std::move(item));
    }
    rowKeys = std::move(skipped);
    return int32_t(rowKeys.size());
}

CBatchTradeRun::CBatchTradeRun(std::vector<SConsignItem> items, int32_t skipped)
    : m_kind(EBatchTradeKind::Consign), m_items(std::move(items)), m_skipped(skipped) {
    for (const SConsignItem& item : m_items)
        m_rowIds.push_back(item.row_id);
    m_done.assign(m_rowIds.size(), false);
}

CBatchTradeRun::CBatchTradeRun(const std::vector<int64_t>& rowKeys, QString ratingText)
    : m_kind(EBatchTradeKind::Rating), m_rowIds(rowKeys), m_ratingText(std::move(ratingText)) {
    m_done.assign(m_rowIds.size(), false);
}

void CBatchTradeRun::Cancel() {
    // A cancel during the closing download only chooses the full summary; the download runs to its end.
    if (!m_syncPhase)
        m_cancel = true;
}

void CBatchTradeRun::Run(const StepCallback& step) {
    try {
        Work(step);
    } catch (...) {
        m_error = true;
        m_errorText = ExceptionMessageText(std::current_exception());
    }
}

void CBatchTradeRun::Work(const StepCallback& step) {
    if (!ValidateUserSession())
        return;
    m_changed = false;
    const bool consign = m_kind == EBatchTradeKind::Consign;
    // Nothing to consign: the lists show what they showed, no download is needed.
    if (consign && m_items.empty())
        return;
    CTradeDB* store = MemberTradeStore();
    if (store == nullptr)
        return;

    if (consign)
        store->GetTradesDetails(m_rowIds, m_trades);
    else
        store->GetTidByRowid(m_rowIds, m_tids);

    // Each trade is stored on a side thread while the next one is sent: the store's commit overlaps the wait
    // for the marketplace, and the sending never waits for a thread to wake. The store starts once the next
    // request's journal row is committed, so the two writes never meet on the file (the row's write would
    // wait for the store's commit). A trade counts as done once stored, as before; the side thread works
    // on a store connection of its own. Each trade is announced before its request goes, with the counts of
    // the trades before it: a cancel from then on lets that trade finish and sends nothing more.
    CSideThread storer;
    constexpr size_t kNone = SIZE_MAX;
    size_t storing = kNone;
    std::future<void> stored;
    std::function<void()> pendingStore;  // the last trade's store, not started yet
    const auto startPendingStore = [&] {
        if (pendingStore)
            stored = storer.Run(std::exchange(pendingStore, nullptr));
    };
    // Waits for the store of the trade sent last and counts it; a failed store's exception passes on.
    const auto countStored = [&] {
        if (storing == kNone)
            return;
        const size_t index = std::exchange(storing, kNone);
        m_storing = 0;
        stored.get();
        m_done[index] = true;
        ++m_succeeded;
    };
    size_t attempted = 0;
    for (size_t i = 0; i < m_rowIds.size(); ++i) {
        if (m_cancel) {
            m_cancelled = true;
            break;
        }
        if (step)
            step(int32_t(i), ProgressText(int32_t(i) + 1));
        attempted = i + 1;
        QString message;
        int result = ServiceResultFailure;
        std::vector<int64_t> rows;
        try {
            result = SendOnce(*store, i, message, rows, startPendingStore);
        } catch (...) {
            // The send's exception is the one reported; the trade stored meanwhile still counts.
            try {
                startPendingStore();
                countStored();
            } catch (...) {
            }
            throw;
        }
        startPendingStore();  // no request went
        countStored();
        if (result == ServiceResultSuccess) {
            QString now;
            CExactlyTime::instance()->GetTimeText(now);
            storing = i;
            m_storing = 1;
            pendingStore = [this, store, i, now, rows] { StoreSuccess(*store, i, now, rows); };
            continue;
        }
        if (result == kOutcomeUndecided) {
            ++m_undecided;
        } else if (result == ServiceResultFailure) {
            CountFailure(message, 1);
        } else if (result == kRenewedAtFirstTrade) {
            // A session renewed at the very first trade ends the run before anything was carried out.
            m_failed = Total();
            break;
        } else {
            // A lost session: every trade from this one on fails under its message, however many trades
            // that message already counts.
            CountFailure(message, Total() - m_succeeded - m_failed - m_undecided);
            break;
        }
    }
    startPendingStore();
    countStored();

    m_syncPhase = true;
    if (step)
        step(int32_t(attempted),
             FormatMessageText(&SMessageTexts::TradeRunRefreshing, {int32_t(attempted), m_succeeded, m_failed}));
    m_syncRan = true;
    bool changed = false;
    m_sync.Sync(changed, consign);
    m_changed = changed;
}

std::optional<bool> CBatchTradeRun::CarriedOut(size_t index) {
    IWebKissTrades* service = GetWebKissTrades();
    if (service == nullptr)
        return std::nullopt;
    const bool consign = m_kind == EBatchTradeKind::Consign;
    CTradeInfo trade;
    QString code, text;
    try {
        service->GetTradeFullInfo(consign ? m_items[index].tid : m_tids[int(index)], trade, code, text);
    } catch (const CXException&) {
        return std::nullopt;
    }
    IDataServiceHooks* hooks = GetDataServiceHooks();
    if (hooks == nullptr || !hooks->IsSuccessCode(code))
        return std::nullopt;
    if (consign)
        return trade.status == trade_status::kWaitBuyerConfirmGoods || trade.status == trade_status::kTradeFinished;
    return trade.seller_rate != 0;
}

int CBatchTradeRun::SendOnce(CTradeDB& store, size_t index, QString& message, std::vector<int64_t>& rows,
                             const std::function<void()>& beforeSend) {
    IWebKissTrades* service = GetWebKissTrades();
    const bool consign = m_kind == EBatchTradeKind::Consign;
    const QString tid = consign ? m_items[index].tid : m_tids[int(index)];
    const QString operation = QString::fromUtf16(consign ? send_op::kConsign : send_op::kRating);
    CSendJournal journal = store.Journal();

    // The look for earlier rows and the new row are one write (see CJournalledRequest); IMMEDIATE, so that
    // the row's write never meets another connection's half-way.
    std::optional<CStoreTransaction> decided(std::in_place, store.GetConnection(), CStoreTransaction::ELock::Immediate);
    // A request of this trade whose outcome stayed unknown (its answer lost, the program killed): the
    // trade says whether it was carried out before anything is sent again. Not carried out yet is not
    // "never": a request the marketplace received may still be carried out after the client stopped
    // waiting, so the rows are closed as having made nothing only by a look-up that started long enough
    // after the youngest of them (CLateOutcomeCheck); until then the trade waits.
    const std::vector<SSendIntent> earlier = journal.Find(tid, operation);
    if (!earlier.empty()) {
        decided.reset();  // the trade is read on the marketplace first
        const CLateOutcomeCheck check;
        const std::optional<bool> done = CarriedOut(index);
        if (!done)
            return kOutcomeUndecided;
        for (const SSendIntent& row : earlier)
            rows.push_back(row.id);
        if (*done)
            return ServiceResultSuccess;
        rows.clear();
        const int64_t youngest = CLateOutcomeCheck::Youngest(earlier);
        if (!check.ClockKnown()) {
            message = FormatMessageText(&SMessageTexts::TradeClockUnknown, {});
            return ServiceResultFailure;
        }
        if (!check.ShowsMadeNothing(youngest)) {
            message = FormatMessageText(&SMessageTexts::TradeAwaitingLateOutcome, {check.RetryTimeText(youngest)});
            return ServiceResultFailure;
        }
        CStoreTransaction close(store.GetConnection());
        for (const SSendIntent& row : earlier)
            journal.Close(row.id);
        close.Commit();
    }
    // The row's time bounds its look-up: without the marketplace's clock nothing is sent.
    if (!KnownMarketplaceNow()) {
        message = FormatMessageText(&SMessageTexts::TradeClockUnknown, {});
        return ServiceResultFailure;
    }

    QString answered;
    QString answeredCode;
    const auto operationCall = [&](QString& code, QString& text) {
        if (service == nullptr)
            return;
        if (consign) {
            const SConsignItem& item = m_items[index];
            service->SendDelivery(item.tid, item.company_code, item.out_sid, m_trades[index], code, text, QString());
        } else {
            QString created;
            service->AddTradeRate(tid, m_ratingText, created, code, text);
        }
        answered = text.isEmpty() ? code : text;
        answeredCode = code;
    };
    CJournalledRequest request(journal, tid, operation, QString(), decided);
    beforeSend();
    QString error;
    int result = ServiceResultFailure;
    try {
        if (index == 0) {
            QString code;
            QString text;
            operationCall(code, text);
            result = CheckServiceResult(error, code, text);
        } else {
            result = RunServiceOperation(error, operationCall);
        }
    } catch (const CXException&) {
        if (!request.OutcomeUnknown()) {
            request.Close();  // never sent: nothing was carried out
            throw;
        }
        // The answer was lost: the trade tells what became of the request.
        const std::optional<bool> done = CarriedOut(index);
        if (!done)
            return kOutcomeUndecided;  // the row stays: the next run looks again
        if (*done) {
            rows.push_back(request.Id());
            return ServiceResultSuccess;
        }
        // Not carried out yet, but it may still be: the row stays, and the trade waits.
        message = FormatMessageText(&SMessageTexts::TradeAwaitingLateOutcome,
                                    {CLateOutcomeCheck().RetryTimeText(request.Started())});
        return ServiceResultFailure;
    }
    // The marketplace refuses a second consign or rating of a trade: the trade is consigned or rated.
    if (result != ServiceResultSuccess && RefusedAsDone(answeredCode, consign))
        result = ServiceResultSuccess;
    if (result == ServiceResultSuccess) {
        rows.push_back(request.Id());
        return result;
    }
    request.Close();  // refused: nothing was carried out
    if (result == ServiceResultFailure)
        message = error.isEmpty() ? answered : error;
    else if (result == ServiceResultSessionLost)
        message = answered;
    return result;
}

void CBatchTradeRun::StoreSuccess(CTradeDB& store, size_t index, const QString& consignTime,
                                  const std::vector<int64_t>& rows) {
    // The trade's new state and the close of its journal rows in one commit.
    CStoreTransaction transaction(store.GetConnection());
    CSendJournal journal = store.Journal();
    for (const int64_t row : rows)
        journal.Close(row);
    if (m_kind == EBatchTradeKind::Rating) {
        // A rated trade has nothing left for the seller to do. It leaves with its order lines.
        store.DeleteATrade(m_tids[int(index)]);
        transaction.Commit();
        return;
    }
    CTradeInfo consigned;
    consigned.status = trade_status::kWaitBuyerConfirmGoods;
    consigned.consign_time = consignTime;
    store.UpdateTradeFields(m_rowIds[index], consigned, {QStringLiteral("status"), QStringLiteral("consign_time")});
    transaction.Commit();
}

void CBatchTradeRun::CountFailure(const QString& message, int32_t trades) {
    if (trades <= 0)
        return;
    m_failures[message] += trades;
    m_failed += trades;
}

std::vector<int64_t> CBatchTradeRun::Unfinished() const {
    std::vector<int64_t> keys;
    for (size_t i = 0; i < m_rowIds.size(); ++i)
        if (!m_done[i])
            keys.push_back(m_rowIds[i]);
    return keys;
}

QString CBatchTradeRun::ProgressText(int32_t position) const {
    return FormatStringText(m_kind == EBatchTradeKind::Consign ? &SStringTexts::ProgressUploadOrders
                                                               : &SStringTexts::ProgressEvaluationOrders,
                            {position, Total(), m_succeeded + m_storing, m_failed});
}

QString CBatchTradeRun::SummaryText() const {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    const QString lineEnd = QStringLiteral("\r\n");
    const auto format = [&](QString SStringTexts::*text, XArgs values) {
        return FormatStringText(*catalogue, text, values);
    };
    // Trades whose outcome is not known yet are neither done nor failed: they are counted apart.
    const QString undecidedLine =
        m_undecided > 0 ? FormatMessageText(*catalogue, &SMessageTexts::TradeOutcomeUndecided, {m_undecided}) + lineEnd
                        : QString();
    QString text;
    if (m_kind == EBatchTradeKind::Consign) {
        const QString skippedLine = m_skipped > 0 ? format(&SStringTexts::UploadTradesIllegl, {m_skipped}) : QString();
        if (m_error)
            return strings.ExceptionErrorString +
                   format(&SStringTexts::UploadExceptionOccured, {m_succeeded, m_failed}) + lineEnd + undecidedLine +
                   skippedLine + lineEnd + m_errorText;
        if (m_cancelled)
            return format(&SStringTexts::UploadCancel, {m_succeeded}) + (m_undecided > 0 ? lineEnd : QString()) +
                   undecidedLine;
        text = format(&SStringTexts::UploadInfo, {Total() + m_skipped, m_succeeded, m_failed}) + lineEnd;
        for (const auto& [message, count] : m_failures)
            text += format(&SStringTexts::UploadTradesMsg, {count, message}) + lineEnd;
        text += undecidedLine;
        if (m_skipped > 0)
            text += skippedLine + lineEnd;
        return text;
    }
    if (m_error)
        return format(&SStringTexts::UploadExceptionOccured, {m_succeeded, m_failed}) + lineEnd + undecidedLine +
               m_errorText;
    if (m_cancelled)
        return format(&SStringTexts::UploadCancel, {m_succeeded}) + (m_undecided > 0 ? lineEnd : QString()) +
               undecidedLine;
    for (const auto& [message, count] : m_failures)
        text += format(&SStringTexts::UploadRatesMsg, {count, message}) + lineEnd;
    return text + undecidedLine + format(&SStringTexts::UploadInfo, {Total(), m_succeeded, m_failed});
}
