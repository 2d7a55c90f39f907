/*
 * Brings the local trade store up to date from trade summaries downloaded in time slices. Sync
 * collects the run's fixed values in an SRun and uses the stored last update time to choose
 * between reloading the whole window and downloading an increment. Both paths hand DownloadSlices
 * a callback that decides what happens to each summary. DownloadSlices commits a slice's trades
 * together with the new update time, so a run that stops early leaves a point from which the next
 * can go on. The member flags collect the outcome for Sync and for the owner.
 */
#include "TradeManager/TradeSync.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "common/CommonConfiguration.h"
#include "common/ExactlyTime.h"
#include "common/NetworkCfg.h"
#include "common/ServiceResult.h"
#include "database/StoreTransaction.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"
#include "database/UserDB.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t kDaySeconds = 86400;
// Finished trades that ended longer ago than this are no longer the seller's business.
constexpr int64_t kFinishedKeptSeconds = 15 * kDaySeconds;

// Sync reads the last update time under this name and DownloadSlices writes it, so both have to
// use the same one.
const QString& TradesUpdateName() {
    static const QString name = QStringLiteral("Trades");
    return name;
}

// The kinds of trade the seller handles here; the others (such as step payments) are left out.
bool IsHandledType(const QString& type) {
    static const QStringList kTypes = {QStringLiteral("fixed"),          QStringLiteral("auction"),
                                       QStringLiteral("auto_delivery"),  QStringLiteral("cod"),
                                       QStringLiteral("game_equipment"), QStringLiteral("distribution"),
                                       QStringLiteral("guarantee_trade")};
    return kTypes.contains(type, Qt::CaseInsensitive);
}

// Both download paths pass over such a trade. Once its status moves on, for example to waiting for
// the buyer's confirmation, the same trade is stored like the others.
bool IsResoldWaitingForShipment(const STradeSummary& summary) {
    return summary.status == trade_status::kWaitSellerSendGoods &&
           summary.type.compare(QStringLiteral("distribution"), Qt::CaseInsensitive) == 0;
}

bool IsFinished(const STradeSummary& summary) { return summary.status == trade_status::kTradeFinished; }

// A new trade of the summary, its details still to be downloaded.
void InsertSummary(CTradeDB& store, const STradeSummary& summary) {
    CTradeInfo trade;
    trade.tid = summary.tid;
    trade.type = summary.type;
    trade.consign_time = summary.consign_time;
    trade.end_time = summary.end_time;
    trade.modified = summary.modified;
    trade.status = summary.status;
    trade.seller_rate = summary.seller_rate;
    // This holds even when the run keeps details, because a new row has none to keep.
    trade.download_fullinfo = 1;
    store.InsertTrades(trade);
}

}  // namespace

// The values are set once per run, so that every slice and the purge count from the same moment.
struct CTradeSync::SRun {
    CTradeDB& Store;
    CTime Now = 0;
    int64_t SliceSeconds = kDaySeconds;
    QString TimeFormat;
    bool UserTypeOne = false;

    QString Format(CTime time) const { return FormatTime(TimeFormat, time); }
};

bool CTradeSync::Sync(bool& changed, bool keepDetails) {
    // A cancel belongs to the run it falls into; one that came before this line is forgotten.
    m_cancel = false;
    m_written = false;
    m_deleted = false;
    m_serviceOk = true;
    m_serviceError.clear();

    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center != nullptr ? center->GetLoginedUser() : nullptr;
    CTradeDB* store = user != nullptr ? user->GetTradeDB() : nullptr;
    if (store == nullptr || GetWebKiss() == nullptr) {
        // Without a member, a store or the service the run counts as a service failure with an
        // empty error text, not as a cancel, and `changed` stays as it was.
        m_serviceOk = false;
        return false;
    }
    const ref_ptr<CCommonConfiguration> common = GetCommonConfigHolder().Get();
    SRun run{*store};
    // Slices shorter than a day would never move the window on.
    run.SliceSeconds = int64_t(TradeDownloadSliceDays(*common)) * kDaySeconds;
    run.TimeFormat = GetNetworkCfg()->AuctionWSServer.DateTimeFormat;
    CExactlyTime::instance()->GetTime(run.Now);
    SUserInfo info;
    user->GetUserDB()->GetUserInfo(user->GetNick(), info);
    run.UserTypeOne = info.UserType == 1;

    const int64_t window = int64_t(common->TradesCheck.TradesCheckFrequence) * kDaySeconds;
    QString last;
    store->GetLastUpdateTime(TradesUpdateName(), last);
    int32_t cleared = 0;
    int32_t changes = 0;
    if (last.isEmpty()) {
        DownloadWindow(run, run.Now - window, run.Now);
    } else {
        // The newest stored modification is already in the store, so the increment starts one
        // second after it.
        const CTime resume = ParseDateTime(last) + 1;
        // With a window of 7 days, a resume time 8 days back clears the store and reloads the last
        // 7 days. One 2 days back downloads only those 2 days, and the limit passed for old trades
        // lies 21 days back.
        if (run.Now >= resume + window) {
            cleared = store->ClearAll();
            DownloadWindow(run, run.Now - window, run.Now);
        } else {
            cleared = store->DeleteOldTrades(run.Format(run.Now - 3 * window));
            changes = DownloadIncrement(run, resume, run.Now, keepDetails);
        }
    }
    // Inserted trades count too: the owner's lists must show them.
    changed = changed || m_deleted || m_written || cleared != 0 || changes != 0;
    return m_cancel;
}

bool CTradeSync::DownloadSlices(SRun& run, CTime start, CTime end,
                                const std::function<void(const STradeSummary&)>& store) {
    CTime cursor = start;
    for (;;) {
        // The flag is looked at only between slices, so a slice under way is still stored and
        // earlier ones stay committed.
        if (m_cancel)
            return false;
        const CTime sliceStart = cursor;
        // The last slice is cut at the end: two and a half days in one-day slices give two full
        // ones and one of twelve hours. The end is tested after storing, so even an empty range
        // sends one request.
        cursor = std::min(cursor + run.SliceSeconds, end);
        std::vector<STradeSummary> summaries;
        QString error;
        // A renewed session repeats the slice once; a second session error counts as lost.
        const int result = RunServiceOperation(error, [&](QString& code, QString& message) {
            // The operation may run twice, and summaries left from the first attempt must not mix
            // with those of the second.
            summaries.clear();
            GetWebKiss()->DownloadTrades(run.Format(sliceStart), run.Format(cursor), summaries, code, message);
        });
        // Slices committed before the failure remain, and the update time stored with them lets
        // the next run continue from there.
        if (result != ServiceResultSuccess) {
            m_serviceOk = false;
            m_serviceError = error;
            return false;
        }
        QString newest;
        // On the worker's own connection: a failing write undoes the whole slice and leaves no lock behind.
        CStoreTransaction transaction(run.Store.GetConnection());
        // Summaries the callback leaves out count for the newest time too; otherwise they would be
        // downloaded again. The times are compared as text, which follows their order only while
        // they are written with the largest unit first and a fixed width.
        for (const STradeSummary& summary : summaries) {
            if (newest <= summary.modified)
                newest = summary.modified;
            store(summary);
        }
        if (!newest.isEmpty())
            run.Store.SetLastUpdateTime(TradesUpdateName(), newest);
        // The trades and the update time become visible together, so the time cannot run ahead of
        // trades that were not stored.
        transaction.Commit();
        if (cursor >= end)
            return true;
    }
}

void CTradeSync::DownloadWindow(SRun& run, CTime start, CTime end) {
    const bool completed = DownloadSlices(run, start, end, [&](const STradeSummary& summary) {
        // A finished trade with seller_rate 0 is still open, and the next test drops it for user
        // type 1. With seller_rate 1 it is left out for everyone.
        const bool open = summary.status == trade_status::kWaitSellerSendGoods ||
                          summary.status == trade_status::kWaitBuyerConfirmGoods ||
                          (IsFinished(summary) && summary.seller_rate == 0);
        if (!open || !IsHandledType(summary.type) || (run.UserTypeOne && IsFinished(summary)) ||
            IsResoldWaitingForShipment(summary))
            return;
        // Slices share their bounds: a trade changed at a bound comes with both and is stored once.
        STradeSummary general = summary;
        general.download_fullinfo = 1;
        // An update that touches no row means the trade is not stored yet.
        if (run.Store.UpdateATradeGenralInfo(general) == 0)
            InsertSummary(run.Store, summary);
        m_written = true;
    });
    // A window longer than the kept 15 days can bring in finished trades past that limit, so the
    // purge follows the download. Its count is not returned; Sync learns of the deletions through
    // m_deleted.
    if (completed) {
        int32_t purged = 0;
        PurgeOldTrades(run, purged);
    }
}

// Returns the number of trades purged, deleted or updated. Inserted ones are missing from it and
// reach Sync through m_written.
int32_t CTradeSync::DownloadIncrement(SRun& run, CTime start, CTime end, bool keepDetails) {
    int32_t count = 0;
    PurgeOldTrades(run, count);
    DownloadSlices(run, start, end, [&](const STradeSummary& summary) {
        if (!IsHandledType(summary.type))
            return;
        // A stored trade can move into one of these states between runs, for example when its
        // buyer has been rated and seller_rate turns 1, so here it is deleted and not merely
        // skipped.
        const bool gone = summary.status == trade_status::kTradeClosed ||
                          summary.status == trade_status::kTradeClosedByZanvel ||
                          summary.status == trade_status::kWaitBuyerPay ||
                          summary.status == trade_status::kTradeNoCreatePay || summary.status == trade_status::kOther ||
                          summary.status == -1 || (IsFinished(summary) && summary.seller_rate == 1) ||
                          (IsFinished(summary) && summary.seller_rate == 0 && run.UserTypeOne);
        if (gone) {
            // A trade that was never stored deletes nothing and leaves the count and the flags
            // alone.
            if (run.Store.DeleteATrade(summary.tid) > 0) {
                ++count;
                m_deleted = true;
                m_written = true;
            }
            return;
        }
        if (IsResoldWaitingForShipment(summary))
            return;
        m_written = true;
        STradeSummary general = summary;
        // With 0 the order download does not fetch the updated trade's details again; with 1 it
        // does.
        general.download_fullinfo = keepDetails ? 0 : 1;
        if (run.Store.UpdateATradeGenralInfo(general) > 0)
            ++count;
        else
            InsertSummary(run.Store, summary);
    });
    return count;
}

// Adds to the counter instead of setting it, so the caller has to start it at zero. The limit is a
// trade's end 15 days before the run's start.
void CTradeSync::PurgeOldTrades(SRun& run, int32_t& counter) {
    const int32_t purged = run.Store.DeleteWaitRateTradesBeyondLimit(run.Format(run.Now - kFinishedKeptSeconds));
    if (purged != 0) {
        m_deleted = true;
        m_written = true;
        counter += purged;
    }
}
