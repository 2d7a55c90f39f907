#pragma once
// Prepared statements of one connection, kept by their text for the next call of the same operation.
//
// A store that writes thousands of rows in a batch would otherwise compile the same long statement for
// every row. The text is still read from the configuration at every call; the cache only spares the
// compiling when it is the same text as before. It is meant for the fixed statements of a store, not
// for texts with row ids or other values written in (those would only fill it).
//
// A statement in use is taken out of the cache, so a nested use of the same text gets a statement of
// its own. When the use ends the statement is reset and its bindings cleared before it goes back: it
// holds no read lock between calls and no value of one call can reach the next.
//
// One cache belongs to one connection and serves the thread that uses that connection. Clear it
// before the connection is closed: a statement still prepared keeps its connection from closing.

#include "dbcommon/Sqlite3Database.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QHash>
#include <QString>

class CStatementCache;

// One use of a statement from a cache; gives it back when destroyed.
class CCachedStatement {
public:
    CCachedStatement(CStatementCache& cache, const sqlite3xx::SQLite3Database& database, const QString& sql);
    ~CCachedStatement();
    CCachedStatement(const CCachedStatement&) = delete;
    CCachedStatement& operator=(const CCachedStatement&) = delete;

    sqlite3xx::SQLite3Statement& operator*() { return m_statement; }
    sqlite3xx::SQLite3Statement* operator->() { return &m_statement; }

private:
    CStatementCache& m_cache;
    QString m_sql;
    sqlite3xx::SQLite3Statement m_statement;
};

class CStatementCache {
public:
    CStatementCache() = default;
    CStatementCache(const CStatementCache&) = delete;
    CStatementCache& operator=(const CStatementCache&) = delete;

    // Finalizes every statement kept.
    void Clear() { m_idle.clear(); }
    int Size() const { return int(m_idle.size()); }

private:
    friend class CCachedStatement;

    // A store has a few dozen fixed statements; more than this means texts with values in them.
    static constexpr int kMaxStatements = 64;

    QHash<QString, sqlite3xx::SQLite3Statement> m_idle;
};
