#include "app/core/dataservice/JournalledRequest.h"

#include "common/ExactlyTime.h"

int64_t MarketplaceNow() {
    CTime now = 0;
    CExactlyTime::instance()->GetTime(now);
    return int64_t(now);
}

CJournalledRequest::CJournalledRequest(CSendJournal& journal, const QString& record, const QString& operation,
                                       const QString& key)
    : m_journal(journal), m_started(MarketplaceNow()), m_id(journal.Open(record, operation, key, m_started)) {}

void CJournalledRequest::Close() {
    if (m_closed)
        return;
    m_journal.Close(m_id);
    m_closed = true;
}
