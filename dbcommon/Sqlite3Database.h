#pragma once
// One SQLite connection. Copies share it: closing or reopening through one copy is seen by all, and
// the connection is closed when the last copy is gone. Every failure raises CXException with a
// DBERR_ code (see Sqlite3Errors.h). A connection and its statements serve one thread at a time.

#include "common/XPtr.h"
#include "dbcommon/Sqlite3Handles.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>

#include <cstdint>

class CXException;

namespace sqlite3xx {

// True when the failure is a file another connection kept locked past the busy wait (SQLITE_BUSY): the
// work may succeed when tried again later.
bool IsBusyFailure(const CXException& failure);

using DatabaseRef = x_ptr<SQLite3DatabaseHandle>::ref_ptr;

class SQLite3Database : public DatabaseRef {
public:
    // A closed connection, until Open.
    SQLite3Database();
    // Opens `path` at once (see Open); a null path (no path at all) leaves the connection closed.
    explicit SQLite3Database(const QString& path, int32_t busyRetryCount = 0, int32_t busySleepMs = 0);
    ~SQLite3Database() override = default;
    SQLite3Database(const SQLite3Database&) = default;
    SQLite3Database& operator=(const SQLite3Database&) = default;

    // Closes a connection already held and opens the file (created when missing); a failed open raises
    // DBERR_DATABASE_OPEN and keeps the busy settings. Then installs the busy handler when both busy
    // values are non-zero (it sleeps `busySleepMs` up to `busyRetryCount` times before a locked file
    // fails the call with SQLITE_BUSY, 5) and probes the file: a file that is not a database, or was
    // stored under another page transform, raises DBERR_DATABASE_PREPARING (the new connection stays
    // open). A store that is also the backup of a repair that stopped half-way (common/InterruptedRepair.h)
    // is not opened: APPERR_REPAIR_INTERRUPTED, and a connection held before stays as it was.
    void Open(const QString& path, int32_t busyRetryCount = 0, int32_t busySleepMs = 0);
    // Closing a closed connection succeeds; a statement still alive makes it fail (SQLITE_BUSY),
    // raising DBERR_DATABASE_CLOSE, and the connection stays open.
    void Close();
    bool IsOpen() const;
    // Whether a transaction is open on the connection. SQLite ends one itself on some failures (a full
    // disk, an I/O error): a caller that goes on after such a failure would write outside it.
    bool InTransaction() const;

    // Runs every statement of the text in order; returns the rows changed by the last of them. A failure
    // raises DBERR_DATABASE_EXECUTING; the statements before the failing one have run.
    int32_t Exec(const QString& sql);
    // Exec for the one statement of a short fixed text of transaction control, kept compiled on the
    // connection from its first run on (see SQLite3DatabaseHandle::ExecKept16). Returns nothing.
    void ExecKept(const QString& sql);
    // Compiles the first statement of the text; DBERR_DATABASE_PREPARING on failure.
    SQLite3Statement Prepare(const QString& sql) const;
    // Prepare and Execute: the statement stands on its first row, or at its end.
    SQLite3Statement Query(const QString& sql) const;

    // "BEGIN TRANSACTION ", "COMMIT TRANSACTION ", "ROLLBACK TRANSACTION ", followed by the name when one
    // is given. A name must be a plain SQL name (letters, digits, "_", not starting with a digit);
    // any other raises DBERR_DATABASE_EXECUTING before anything reaches SQLite.
    void BeginTransaction(const QString& name = QString());
    void CommitTransaction(const QString& name = QString());
    void RollbackTransaction(const QString& name = QString());

    // Rebuilds the file to give back free pages ("VACUUM").
    void Vacuum();

    // sqlite3_create_collation16; returns SQLite's result code, raises nothing.
    int CreateCollation16(const QString& name, int textEncoding, void* context,
                          int (*compare)(void*, int, const void*, int, const void*));

    int32_t GetBusyRetryCount() const;
    int32_t GetBusySleep() const;

    // Statements prepared from now on hold values that must never be shown: a failed bind shows "***"
    // in place of its value. The common user database (passwords, hashes) sets it.
    void SetSensitiveValues(bool sensitive);
    bool HasSensitiveValues() const;

private:
    void ExecTransactionVerb(const QString& verb, const QString& name);
};

}  // namespace sqlite3xx
