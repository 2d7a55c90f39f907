#pragma once
// The order download: brings the member's trade store in step with the marketplace (CTradeSync), then
// fetches the full details of every trade still waiting for them (receiver, fees, order lines), fixes
// each trade's logistics company code from the marketplace's company list, gives it its region code and
// stores it. It ends with the counts and the text the seller reads.
//
// Run runs on a worker thread; the progress callbacks are called on that thread. Cancel may be called
// from any thread: during the store's download it stops before the next day slice, during the details
// before the next trade. Read the results only after Run has returned.

#include "TradeManager/TradeSync.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

struct SOrderDownloadCallbacks {
    // Once, when the details of `total` (> 0) trades are about to be fetched.
    std::function<void(int32_t total)> Range;
    // After each trade: the trades done so far and the status line that says so.
    std::function<void(int32_t position, const QString& status)> Step;
};

class COrderDownload {
public:
    COrderDownload() = default;
    COrderDownload(const COrderDownload&) = delete;
    COrderDownload& operator=(const COrderDownload&) = delete;

    // The whole download; never raises (an exception ends it with Error() set and its text kept).
    void Run(const SOrderDownloadCallbacks& callbacks = {});
    void Cancel();

    // The text shown at the end: the counts, a cancel, a failure or the exception.
    QString ResultText() const;

    // Whether trades were stored, changed or deleted: the lists showing them must be queried again.
    bool Changed() const { return m_changed; }
    // The trades still waiting for their details when there were none to fetch (0 otherwise).
    int32_t ResultCount() const { return m_resultCount; }
    int32_t Total() const { return m_total; }
    int32_t Succeeded() const { return m_succeeded; }
    int32_t Failed() const { return m_failed; }
    bool Error() const { return m_error; }
    bool SessionFailed() const { return m_sessionFailed; }
    bool SyncCancelled() const { return m_syncCancelled; }
    bool DetailsCancelled() const { return m_detailsCancelled; }
    // True once the store's download has ended and the details are being fetched.
    bool InDetailPhase() const { return m_detailPhase; }
    bool IsServiceOk() const { return m_sync.IsServiceOk() && !m_sessionFailed; }

private:
    void Download(const SOrderDownloadCallbacks& callbacks);
    void LoadCompanies(CTradeDB& store, std::map<QString, QString>& codes);
    QString ProgressText(int32_t position) const;

    CTradeSync m_sync;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_detailPhase{false};
    bool m_changed = false;
    bool m_error = false;
    bool m_sessionFailed = false;
    bool m_syncCancelled = false;
    bool m_detailsCancelled = false;
    int32_t m_resultCount = 0;
    int32_t m_total = 0;
    int32_t m_succeeded = 0;
    int32_t m_failed = 0;
    QString m_errorText;
};

// The logistics company code a downloaded trade keeps: the no-logistics marker as it is (any letter
// case), else the code the company list gives its company name, else none. A trade is better stored
// without a company than with another company's code.
QString DownloadedCompanyCode(const QString& companyCode, const QString& companyName,
                              const std::map<QString, QString>& codesByName);
