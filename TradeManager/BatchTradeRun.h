#pragma once
// One run of batch consign or batch rating over the seller's chosen trades: one request per trade to the
// marketplace, the store updated trade by trade (a consigned trade moves to "waiting for the buyer", a
// rated one leaves the store), then one download of the trades (CTradeSync) so the lists show the
// marketplace's state. It counts what succeeded and why the rest failed, and gives the summary the
// seller reads and the row keys of the trades it did not consign or rate.
//
// Every consign and rating request is sent at most once by the data service (IWebKissTrades::SendTradeOnce),
// which journals it, looks a request in doubt up and stores the trade's new state with the close of its
// intent rows (StoreTradeDone); the run chooses the trades, hands each store to a side thread while the next
// trade is sent, and counts. A trade counts as what its request turned out to be: done, not done, or, when
// the trade cannot be read, undecided: counted apart from the failures, its row staying for the next run to
// look up. A session renewed at the very first trade ends the run with every trade failed (nothing was
// carried out); later a renewed session repeats the trade once, and a second session error counts as a lost
// session, which ends the run and counts every trade not done as failed under its message.
//
// Run runs on a worker thread and reports each step through the callback, on that thread: each trade right
// before its request goes out (naming that trade), and once after the last answer, when the closing
// download starts. Cancel may be called from any thread and stops the run before its next trade: the
// trade last announced finishes and is counted (a running download is not interrupted). Read the results
// only after Run has returned.

#include "TradeManager/TradeSync.h"
#include "app/core/WebKissTrades.h"
#include "database/TradeInfo.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CTradeDB;

// One trade to consign.
struct SConsignItem {
    int64_t row_id = 0;
    QString tid;
    QString out_sid;
    QString company_code;
};

// Takes the trades that can be consigned out of `rowKeys` (a waybill number and a company; no logistics
// needed; cash on delivery with a company; virtual goods, which travel without company or number) into
// `items`, in key order. The keys of the others stay in `rowKeys`; the result is their number. Store
// failures raise CXException.
int32_t CheckConsignItems(CTradeDB& store, std::vector<int64_t>& rowKeys, std::vector<SConsignItem>& items);

enum class EBatchTradeKind { Consign, Rating };

class CBatchTradeRun {
public:
    // A consign run over the items; `skipped` trades were left out by CheckConsignItems.
    CBatchTradeRun(std::vector<SConsignItem> items, int32_t skipped);
    // A rating run of the trades of the row keys with one text.
    CBatchTradeRun(const std::vector<int64_t>& rowKeys, QString ratingText);
    CBatchTradeRun(const CBatchTradeRun&) = delete;
    CBatchTradeRun& operator=(const CBatchTradeRun&) = delete;

    // Before each trade's request: the trades before it and the line naming it; after the last answer: the
    // trades attempted and the line of the closing download.
    using StepCallback = std::function<void(int32_t position, const QString& status)>;

    // The whole run; never raises (an exception ends it with Error() set and its text kept).
    void Run(const StepCallback& step = {});
    void Cancel();

    EBatchTradeKind Kind() const { return m_kind; }
    // The trades the run works on, and for consign those left out before.
    int32_t Total() const { return int32_t(m_rowIds.size()); }
    int32_t Skipped() const { return m_skipped; }
    int32_t Succeeded() const { return m_succeeded; }
    int32_t Failed() const { return m_failed; }
    // Trades whose request may have been carried out but could not be looked up: neither done nor failed.
    int32_t Undecided() const { return m_undecided; }
    bool Error() const { return m_error; }
    // A cancel stopped the requests (a cancel during the closing download does not count).
    bool Cancelled() const { return m_cancelled; }
    // True once the requests are done and the closing download runs.
    bool InSyncPhase() const { return m_syncPhase; }
    bool SyncRan() const { return m_syncRan; }
    // Whether the closing download stored, changed or deleted trades.
    bool Changed() const { return m_changed; }
    // Failure message → number of trades that failed with it.
    const std::map<QString, int32_t>& FailureMessages() const { return m_failures; }
    // The row keys of the trades not consigned (or not rated), each once, in the order given: failed and
    // undecided ones, and those not reached after a cancel, a lost session or an exception.
    std::vector<int64_t> Unfinished() const;

    QString ProgressText(int32_t position) const;
    // The text shown at the end: the counts with the failure reasons, a cancel, or the exception. The counts
    // add up: done, failed (for consign, with the trades left out before) and undecided make the whole.
    QString SummaryText() const;

private:
    void Work(const StepCallback& step);
    // The trade at `index` as the data service sends and stores it.
    STradeChange Change(size_t index) const;
    void CountFailure(const QString& message, int32_t trades);

    EBatchTradeKind m_kind;
    std::vector<int64_t> m_rowIds;
    std::vector<SConsignItem> m_items;
    std::vector<bool> m_done;
    std::vector<CTradeInfo> m_trades;
    QStringList m_tids;
    QString m_ratingText;
    int32_t m_skipped = 0;
    int32_t m_succeeded = 0;
    // 1 while a trade the marketplace carried out is being stored: the progress counts it already.
    int32_t m_storing = 0;
    int32_t m_failed = 0;
    int32_t m_undecided = 0;
    std::map<QString, int32_t> m_failures;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_syncPhase{false};
    bool m_cancelled = false;
    bool m_error = false;
    bool m_syncRan = false;
    bool m_changed = false;
    QString m_errorText;
    CTradeSync m_sync;
};
