#pragma once
// All or nothing for one store operation that writes several statements.
//
// On a connection outside a transaction it begins one (IMMEDIATE when asked: the write lock is taken
// before the first read, so a value read inside cannot be changed by another connection before the
// writes that depend on it); inside a transaction that the caller opened it sets a savepoint instead,
// so a failure undoes only this operation's statements and the caller's transaction stays open.
// Commit ends it, and so does Rollback; leaving the scope without either (an exception passing) undoes it,
// unless SQLite has ended the transaction itself (a disk that is full, a ROLLBACK raised by a trigger): then
// nothing is left to undo, and the failure that ended it is the one the caller hears of.
//
// An operation that promises a transaction of its own (ENesting::Refuse) takes no savepoint: its BEGIN
// fails inside the caller's transaction as SQLite's does, that failure passes on, and the caller's
// transaction stays as it was.
//
// Its verbs are compiled once per connection and reused (SQLite3Database::ExecKept): a batch that opens a
// scope for each of thousands of rows does not compile three statements for every row, nor a run that
// commits per goods two.

#include "dbcommon/Sqlite3Database.h"

class CDbFailureLog;

class CStoreTransaction {
public:
    enum class ELock { Deferred, Immediate };
    enum class ENesting { Savepoint, Refuse };

    CStoreTransaction(sqlite3xx::SQLite3Database& database, ELock lock = ELock::Deferred);
    CStoreTransaction(sqlite3xx::SQLite3Database& database, ENesting nesting);
    ~CStoreTransaction();
    CStoreTransaction(const CStoreTransaction&) = delete;
    CStoreTransaction& operator=(const CStoreTransaction&) = delete;

    void Commit();
    // Open, and a transaction of its own rather than a savepoint in the caller's: its Commit makes what
    // it wrote durable.
    bool IsOwnTransaction() const { return m_open && !m_nested; }
    // Undoes it now, raising what fails (leaving the scope undoes it too, but passes over a failure).
    void Rollback();

    // Runs one statement of a schema build or upgrade in it. A statement the file cannot take (a column
    // or an index it has already, a table an older layout lacks) is written to `log` in `logFormat` and
    // passed over, as the stores always did. A damaged file, a full disk, or any failure after which
    // SQLite ended the transaction itself is raised: the statements after it would run outside the
    // transaction, and the step's version row would then say that a half-made upgrade was whole.
    void RunSchemaStatement(const QString& sql, CDbFailureLog& log, const QString& logFormat);

private:
    void RunSavepointVerb(const QString& sql);

    sqlite3xx::SQLite3Database& m_database;
    bool m_nested = false;
    bool m_open = false;
};
