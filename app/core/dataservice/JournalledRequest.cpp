#include "app/core/dataservice/JournalledRequest.h"

#include "common/ExactlyTime.h"

#include <stdexcept>

namespace {

// Writes the row in the caller's transaction and commits both.
int64_t OpenCommitted(CSendJournal& journal, const QString& record, const QString& operation, const QString& key,
                      int64_t started, std::optional<CStoreTransaction>& decided) {
    if (!decided)
        return journal.Open(record, operation, key, started);
    // In a savepoint the row would wait for the caller's commit, and the request would go without it.
    if (!decided->IsOwnTransaction())
        throw std::logic_error("an intent row is written only in a transaction of its own");
    const int64_t id = journal.Open(record, operation, key, started);
    decided->Commit();
    decided.reset();
    return id;
}

}  // namespace

int64_t MarketplaceNow() {
    CTime now = 0;
    CExactlyTime::instance()->GetTime(now);
    return int64_t(now);
}

CJournalledRequest::CJournalledRequest(CSendJournal& journal, const QString& record, const QString& operation,
                                       const QString& key)
    : m_journal(journal), m_started(MarketplaceNow()), m_id(journal.Open(record, operation, key, m_started)) {}

CJournalledRequest::CJournalledRequest(CSendJournal& journal, const QString& record, const QString& operation,
                                       const QString& key, std::optional<CStoreTransaction>& decided)
    : m_journal(journal),
      m_started(MarketplaceNow()),
      m_id(OpenCommitted(journal, record, operation, key, m_started, decided)) {}

void CJournalledRequest::Close() {
    if (m_closed)
        return;
    m_journal.Close(m_id);
    m_closed = true;
}
