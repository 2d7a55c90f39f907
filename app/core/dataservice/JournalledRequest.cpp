#include "app/core/dataservice/JournalledRequest.h"

#include "Network/HttpOp.h"
#include "common/ExactlyTime.h"
#include "common/NetworkCfg.h"

#include <QDateTime>

#include <algorithm>
#include <stdexcept>

namespace {

// Writes the row in the caller's transaction and commits both.
int64_t OpenCommitted(CSendJournal& journal, const QString& record, const QString& operation, const QString& key,
                      int64_t started, std::optional<CStoreTransaction>& decided, const SSentOver& sent) {
    if (!decided)
        return journal.Open(record, operation, key, started, sent);
    // In a savepoint the row would wait for the caller's commit, and the request would go without it.
    if (!decided->IsOwnTransaction())
        throw std::logic_error("an intent row is written only in a transaction of its own");
    const int64_t id = journal.Open(record, operation, key, started, sent);
    decided->Commit();
    decided.reset();
    return id;
}

}  // namespace

std::optional<int64_t> KnownMarketplaceNow() {
    CTime now = 0;
    if (!CExactlyTime::instance()->GetTime(now))
        return std::nullopt;
    return int64_t(now);
}

int64_t LateOutcomeSettleSeconds() {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const uint64_t httpMs = CHttpOp::RequestDeadlineMs(cfg->HttpOption.ConnectTimeout, cfg->HttpOption.SendTimeout,
                                                       cfg->HttpOption.RecvTimeout);
    const uint64_t tunnelMs = uint64_t(std::max<int64_t>(0, ZvqmTimeoutMilliseconds(*cfg)));
    // Twice the longest wait, and two minutes more: a request may leave at the end of its wait and still
    // be queued on the marketplace's side for a while.
    constexpr int64_t kQueueSeconds = 120;
    return int64_t(2 * std::max(httpMs, tunnelMs) / 1000) + kQueueSeconds;
}

int64_t CLateOutcomeCheck::Youngest(const std::vector<SSendIntent>& rows) {
    int64_t youngest = 0;
    for (const SSendIntent& row : rows)
        youngest = std::max(youngest, row.started);
    return youngest;
}

bool CLateOutcomeCheck::ShowsMadeNothing(int64_t youngestRow) const {
    return m_lookupStarted && *m_lookupStarted >= std::max<int64_t>(youngestRow, 0) + LateOutcomeSettleSeconds();
}

QString CLateOutcomeCheck::RetryTimeText(int64_t youngestRow) const {
    const int64_t left =
        m_lookupStarted ? std::max<int64_t>(youngestRow, 0) + LateOutcomeSettleSeconds() - *m_lookupStarted : 0;
    // Shown on the machine's clock, as the seller reads it; rounded up to the next minute.
    return QDateTime::currentDateTime()
        .addSecs(std::max<int64_t>(left, 0) + 59)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

CJournalledRequest::CJournalledRequest(CSendJournal& journal, const QString& record, const QString& operation,
                                       const QString& key)
    : m_journal(journal),
      m_started(KnownMarketplaceNow().value_or(0)),
      m_id(journal.Open(record, operation, key, m_started)) {}

CJournalledRequest::CJournalledRequest(CSendJournal& journal, const QString& record, const QString& operation,
                                       const QString& key, std::optional<CStoreTransaction>& decided,
                                       const SSentOver& sent)
    : m_journal(journal),
      m_started(KnownMarketplaceNow().value_or(0)),
      m_id(OpenCommitted(journal, record, operation, key, m_started, decided, sent)) {}

void CJournalledRequest::Close() {
    if (m_closed)
        return;
    m_journal.Close(m_id);
    m_closed = true;
}
