#include "TradeManager/BatchTradeRun.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKissTrades.h"
#include "common/ErrorMsgs.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/ServiceHooks.h"
#include "common/SideThread.h"
#include "database/TradeDB.h"

#include <cstdint>
#include <exception>
#include <future>
#include <utility>

namespace {

bool SameText(const QString& a, const char16_t* b) {
    return a.compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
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
    IWebKissTrades* service = GetWebKissTrades();
    if (store == nullptr || service == nullptr)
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
        const STradeChange change = Change(i);
        STradeSent sent;
        try {
            // A session renewed at the very first trade is not repeated: it ends the run.
            sent = service->SendTradeOnce(change, i > 0, startPendingStore);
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
        switch (sent.Outcome) {
        case STradeSent::EOutcome::Done:
            storing = i;
            m_storing = 1;
            pendingStore = [service, change, sent] { service->StoreTradeDone(change, sent); };
            continue;
        case STradeSent::EOutcome::Undecided:
            ++m_undecided;
            continue;
        case STradeSent::EOutcome::Failed:
            CountFailure(sent.Message, 1);
            continue;
        case STradeSent::EOutcome::SessionRenewed:
            // A session renewed at the very first trade ends the run before anything was carried out.
            m_failed = Total();
            break;
        case STradeSent::EOutcome::SessionLost:
            // A lost session: every trade from this one on fails under its message, however many trades
            // that message already counts.
            CountFailure(sent.Message, Total() - m_succeeded - m_failed - m_undecided);
            break;
        }
        break;  // the session's end ends the run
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

STradeChange CBatchTradeRun::Change(size_t index) const {
    STradeChange change;
    change.RowId = m_rowIds[index];
    change.Consign = m_kind == EBatchTradeKind::Consign;
    if (change.Consign) {
        const SConsignItem& item = m_items[index];
        change.Tid = item.tid;
        change.CompanyCode = item.company_code;
        change.OutSid = item.out_sid;
        change.Trade = &m_trades[index];
    } else {
        change.Tid = m_tids[int(index)];
        change.RatingText = m_ratingText;
    }
    return change;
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
    // The counts' line: done, failed and, when there are any, undecided, adding up to the whole.
    const auto countsLine = [&](int32_t whole, int32_t failed) {
        return m_undecided > 0 ? FormatMessageText(*catalogue, &SMessageTexts::TradeRunCountsUndecided,
                                                   {whole, m_succeeded, failed, m_undecided})
                               : format(&SStringTexts::UploadInfo, {whole, m_succeeded, failed});
    };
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
        // Every trade the seller chose counts once, so the counts add up to the whole: a trade left out for
        // want of a waybill number or a company is one that failed, which the line after the reasons names.
        text = countsLine(Total() + m_skipped, m_failed + m_skipped) + lineEnd;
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
    return text + undecidedLine + countsLine(Total(), m_failed);
}
