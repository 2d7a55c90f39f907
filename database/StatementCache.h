#pragma once
// A store's prepared statements, kept per connection for the next call with the same text. Preparing
// a goods or trade insert costs about as much as running it; a store that writes thousands of rows in a
// batch prepares each text once per connection instead.
//
// A kept statement is lent to one use at a time: while it is lent, a call with the same text (a nested
// one) gets a statement of its own that is not kept. When the use ends the statement is reset (so it
// holds no read lock on the file) and its values are cleared (so no value of the last call is bound
// into the next). Only fixed texts are kept; texts with row-id lists written into them are prepared
// each time. Before a connection is closed or given up, its kept statements are dropped.

#include "dbcommon/Sqlite3Database.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

struct sqlite3;

struct SKeptEntry {
    sqlite3xx::SQLite3Statement Statement;
    std::atomic<bool> Lent{false};
};

// A statement for one use; a kept one goes back to its connection's store when this ends.
class CKeptStatement : public sqlite3xx::SQLite3Statement {
public:
    CKeptStatement(const sqlite3xx::SQLite3Statement& statement, std::shared_ptr<SKeptEntry> entry);
    CKeptStatement(CKeptStatement&& other) noexcept;
    CKeptStatement(const CKeptStatement&) = delete;
    CKeptStatement& operator=(const CKeptStatement&) = delete;
    CKeptStatement& operator=(CKeptStatement&&) = delete;
    ~CKeptStatement() override;

private:
    std::shared_ptr<SKeptEntry> m_entry;
};

class CStatementCache {
public:
    // The statement of that text on the connection: the kept one when it is free, else a new one, which
    // is kept when the text had none yet and `keep` is set.
    CKeptStatement Prepare(const sqlite3xx::SQLite3Database& db, const QString& sql, bool keep = true);
    // Lets go of the statements kept for the connection (a use still running keeps its own until it ends).
    void Drop(const sqlite3xx::SQLite3Database& db);
    void Clear();

private:
    std::mutex m_lock;
    std::map<const sqlite3*, std::unordered_map<QString, std::shared_ptr<SKeptEntry>>> m_kept;
};
