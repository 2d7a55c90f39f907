/*
 * Lends prepared statements from a map keyed by connection and then by text. Prepare marks an
 * entry as lent and wraps it in a CKeptStatement, whose destructor resets it and clears the mark.
 * The mutex guards the map alone; the mark is atomic because a statement goes back without taking
 * the lock. The map knows a connection only by its address, so its entries must go before another
 * connection can get the same address.
 */
#include "database/StatementCache.h"

#include <sqlite3.h>

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

CKeptStatement::CKeptStatement(const SQLite3Statement& statement, std::shared_ptr<SKeptEntry> entry)
    : SQLite3Statement(statement), m_entry(std::move(entry)) {}

CKeptStatement::CKeptStatement(CKeptStatement&& other) noexcept
    : SQLite3Statement(other), m_entry(std::move(other.m_entry)) {}

CKeptStatement::~CKeptStatement() {
    // Empty after a move, or for a statement that was not kept: there is nothing to hand back.
    if (!m_entry)
        return;
    if (sqlite3xx::SQLite3StatementHandle* handle = get()) {
        handle->Reset();  // the outcome of the last step was reported when it happened
        sqlite3_clear_bindings(handle->Statement());
    }
    // Comes last, with release order, so that the acquire in Prepare sees the statement already
    // reset and its values cleared.
    m_entry->Lent.store(false, std::memory_order_release);
}

CKeptStatement CStatementCache::Prepare(const SQLite3Database& db, const QString& sql, bool keep) {
    const sqlite3* connection = db.get() ? db.get()->Connection() : nullptr;
    if (connection && keep) {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto perConnection = m_kept.find(connection);
        if (perConnection != m_kept.end()) {
            const auto found = perConnection->second.find(sql);
            // The exchange tests and takes the mark in one step: of two callers only the one that
            // reads false gets the statement.
            if (found != perConnection->second.end() && !found->second->Lent.exchange(true, std::memory_order_acquire))
                return CKeptStatement(found->second->Statement, found->second);
        }
    }
    SQLite3Statement statement = db.Prepare(sql);  // raises for a text that does not prepare
    if (!connection || !keep)
        return CKeptStatement(statement, nullptr);
    auto entry = std::make_shared<SKeptEntry>();
    entry->Statement = statement;
    entry->Lent = true;
    std::lock_guard<std::mutex> guard(m_lock);
    auto& perConnection = m_kept[connection];
    // The lock was open while the text was prepared, so the map is looked up again.
    if (perConnection.count(sql))
        return CKeptStatement(statement, nullptr);  // the kept one is lent out: this one is not kept
    perConnection.emplace(sql, entry);
    return CKeptStatement(statement, entry);
}

void CStatementCache::Drop(const SQLite3Database& db) {
    const sqlite3* connection = db.get() ? db.get()->Connection() : nullptr;
    std::unordered_map<QString, std::shared_ptr<SKeptEntry>> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_kept.find(connection);
        if (found == m_kept.end())
            return;
        dropped.swap(found->second);
        m_kept.erase(found);
    }
    // The statements are finalized here, outside the lock.
}

void CStatementCache::Clear() {
    // Declared before the guard and so destroyed after it: the statements are finalized with the
    // lock free.
    std::map<const sqlite3*, std::unordered_map<QString, std::shared_ptr<SKeptEntry>>> dropped;
    std::lock_guard<std::mutex> guard(m_lock);
    dropped.swap(m_kept);
}
