/*
 * Brackets a group of writes so that they are kept or undone together. The constructor stores in
 * m_nested whether it began a transaction or a savepoint, and every ending picks its verbs by
 * that. m_open is set once the start has succeeded and cleared once an end has, so the destructor
 * undoes just what is still open.
 */
#include "database/StoreTransaction.h"

#include "common/StoreFault.h"
#include "common/XException.h"
#include "dbcommon/DbFailureLog.h"

namespace {

// One name serves nested scopes: SQLite takes the innermost savepoint of that name, so scopes must
// end in reverse order.
const QString kSavepoint = QStringLiteral("SAVEPOINT store_operation");
const QString kRollbackToSavepoint = QStringLiteral("ROLLBACK TO store_operation");
const QString kReleaseSavepoint = QStringLiteral("RELEASE store_operation");

bool InTransaction(const sqlite3xx::SQLite3Database& database) { return database.InTransaction(); }

}  // namespace

CStoreTransaction::CStoreTransaction(sqlite3xx::SQLite3Database& database, ELock lock) : m_database(database) {
    m_nested = InTransaction(database);
    // Here `lock` has no effect: a savepoint works under the lock the caller's transaction holds.
    if (m_nested)
        RunSavepointVerb(kSavepoint);
    else if (lock == ELock::Immediate)
        m_database.ExecKept(QStringLiteral("BEGIN IMMEDIATE TRANSACTION"));
    else
        m_database.BeginTransaction();
    m_open = true;
}

CStoreTransaction::CStoreTransaction(sqlite3xx::SQLite3Database& database, ENesting nesting) : m_database(database) {
    m_nested = nesting == ENesting::Savepoint && InTransaction(database);
    if (m_nested)
        RunSavepointVerb(kSavepoint);
    else
        m_database.BeginTransaction();
    m_open = true;
}

CStoreTransaction::~CStoreTransaction() {
    if (!m_open)
        return;
    try {
        if (m_nested) {
            RunSavepointVerb(kRollbackToSavepoint);
            // ROLLBACK TO undoes the writes but leaves the savepoint standing; RELEASE removes it.
            RunSavepointVerb(kReleaseSavepoint);
        } else if (InTransaction(m_database)) {
            // SQLite may have ended the transaction itself on some failures; then nothing is left to undo.
            m_database.RollbackTransaction();
        }
    } catch (...) {
        // The failure that brought us here is the one the caller hears of.
    }
}

void CStoreTransaction::Commit() {
    if (m_nested)
        RunSavepointVerb(kReleaseSavepoint);
    else
        m_database.CommitTransaction();
    // Not reached when the commit raises, so the destructor still rolls back.
    m_open = false;
}

void CStoreTransaction::Rollback() {
    if (m_nested) {
        RunSavepointVerb(kRollbackToSavepoint);
        RunSavepointVerb(kReleaseSavepoint);
    } else {
        m_database.RollbackTransaction();
    }
    m_open = false;
}

void CStoreTransaction::RunSavepointVerb(const QString& sql) { m_database.ExecKept(sql); }

void CStoreTransaction::RunSchemaStatement(const QString& sql, CDbFailureLog& log, const QString& logFormat) {
    try {
        m_database.Exec(sql);
    } catch (const CXException& failure) {
        // The second test catches failures of other kinds after which SQLite has rolled back. A
        // duplicate column meets neither condition and is logged.
        if (StoreFaultOf(failure) != EStoreFault::None || !InTransaction(m_database))
            throw;
        WriteDbLog(log, kDbLogSkippedStatementLevel, logFormat, {sql});
    }
}
