#pragma once
// Keeps the logged-in member's trade store in step with the marketplace: each run either reloads the
// window of the last days or downloads what changed since the last run, in day slices through the data
// service, keeps only the trades the seller still has to act on, and removes the finished, closed and
// too old ones. Only the general columns are stored; the order download fetches the details of the
// trades this marks.
//
// The order download, batch consign and buyer rating each own one and run Sync on their worker thread;
// Cancel may be called from any thread and takes effect before the next slice.

#include "common/DateTime.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class CTradeDB;
class ILoginedUser;
struct STradeSummary;

class CTradeSync {
public:
    CTradeSync() = default;
    CTradeSync(const CTradeSync&) = delete;
    CTradeSync& operator=(const CTradeSync&) = delete;

    // One run for the logged-in member. `changed` becomes true when it was already, or when the run
    // inserted, changed or deleted trades (the owner then queries its lists again). With keepDetails,
    // trades updated by an incremental run keep their details (they are not fetched again). Returns
    // true when the run was cancelled. Store failures raise CXException; the slice being written is then
    // undone and the store left unlocked.
    bool Sync(bool& changed, bool keepDetails);
    void Cancel() { m_cancel = true; }

    // Whether the last run stored, changed or deleted a trade.
    bool GetWritten() const { return m_written; }
    // False when a call of the data service failed during the last run.
    bool IsServiceOk() const { return m_serviceOk; }
    // What the failed call's answer said (the method and why), empty when it said nothing.
    const QString& ServiceError() const { return m_serviceError; }

private:
    struct SRun;

    void DownloadWindow(SRun& run, CTime start, CTime end);
    int32_t DownloadIncrement(SRun& run, CTime start, CTime end, bool keepDetails);
    // Downloads the slices of [start, end]; `store` keeps one summary inside the slice's transaction.
    // True when the last slice was stored (not cancelled, no failed call).
    bool DownloadSlices(SRun& run, CTime start, CTime end, const std::function<void(const STradeSummary&)>& store);
    void PurgeOldTrades(SRun& run, int32_t& counter);

    std::atomic<bool> m_cancel{false};
    bool m_written = false;
    bool m_deleted = false;
    bool m_serviceOk = true;
    QString m_serviceError;
};
