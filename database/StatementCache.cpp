#include "database/StatementCache.h"

CCachedStatement::CCachedStatement(CStatementCache& cache, const sqlite3xx::SQLite3Database& database,
                                   const QString& sql)
    : m_cache(cache), m_sql(sql) {
    const auto idle = cache.m_idle.find(sql);
    if (idle != cache.m_idle.end()) {
        m_statement = idle.value();
        cache.m_idle.erase(idle);
    } else {
        m_statement = database.Prepare(sql);
    }
}

CCachedStatement::~CCachedStatement() {
    sqlite3xx::SQLite3StatementHandle* handle = m_statement.get();
    if (!handle || !handle->Statement())
        return;
    // A failed step is reported by the step itself; here only the cursor and the values go.
    handle->Reset();
    sqlite3_clear_bindings(handle->Statement());
    if (m_cache.m_idle.size() < CStatementCache::kMaxStatements && !m_cache.m_idle.contains(m_sql))
        m_cache.m_idle.insert(m_sql, m_statement);
}
