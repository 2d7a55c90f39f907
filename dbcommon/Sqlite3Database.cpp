#include "dbcommon/Sqlite3Database.h"

#include "dbcommon/SqlNames.h"
#include "dbcommon/Sqlite3Errors.h"

#include "common/InterruptedRepair.h"
#include "common/XException.h"

#include <sqlite3.h>

namespace sqlite3xx {

bool IsBusyFailure(const CXException& failure) {
    // A failed call carries SQLite's own message as its extra description.
    return failure.Code.startsWith(QStringLiteral("DBERR_")) &&
           failure.ExtraDesc == QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY));
}

using detail::RaiseDbError;
using detail::TextArg;
using error_msgs_detail::SDatabase;

namespace {

// The place the refusal of a store half put in place reports.
const char16_t kRaisingFile[] = u"Sqlite3Database";

// Preparing it reads the file's first page and schema.
const char16_t kOpenProbe[] = u"select * from sqlite_master limit 1";

// A run of `sql` that failed raises with SQLite's message; `line` is the caller's.
void CheckExecuted(int line, SQLite3DatabaseHandle& handle, int result, const QString& sql) {
    if (IsSqliteFailure(result))
        RaiseDbError(line, u"DBERR_DATABASE_EXECUTING", &SDatabase::DBExecuting, handle.ErrorMessage(result),
                     {TextArg(sql), result});
}

}  // namespace

SQLite3Database::SQLite3Database() : DatabaseRef(new SQLite3DatabaseHandle()) {}

SQLite3Database::SQLite3Database(const QString& path, int32_t busyRetryCount, int32_t busySleepMs) : SQLite3Database() {
    if (!path.isNull())
        Open(path, busyRetryCount, busySleepMs);
}

void SQLite3Database::Open(const QString& path, int32_t busyRetryCount, int32_t busySleepMs) {
    // A store that a repair left half put in place is also that repair's backup: SQLite would play its
    // journal back into the one file, or write into it, and the backup would be gone. Every opener goes
    // through here, the program's stores, its maintenance and tools alike; the repair itself opens its
    // own copies, never the store's path.
    if (IsRepairSwapUnfinished(path)) {
        CXException refusal(QString::fromUtf16(kRaisingFile), __LINE__);
        refusal.Throw(QString::fromLatin1(kRepairInterruptedCode), QString(),
                      QString::fromUtf16(kRepairInterruptedText));
    }
    SQLite3DatabaseHandle* handle = get();
    // Always the UTF-16 path: the file name keeps every character.
    const int result = handle->Open16(path);
    if (IsSqliteFailure(result))
        RaiseDbError(__LINE__, u"DBERR_DATABASE_OPEN", &SDatabase::OpenDBFile, handle->ErrorMessage(result),
                     {TextArg(path), result});
    // The busy handler comes before the probe: the probe reads the file and must wait, as every later
    // call does, while another connection commits.
    handle->SetBusyHandler(busyRetryCount, busySleepMs);
    Prepare(QString::fromUtf16(kOpenProbe));
}

void SQLite3Database::Close() {
    SQLite3DatabaseHandle* handle = get();
    const int result = handle->Close();
    if (IsSqliteFailure(result))
        RaiseDbError(__LINE__, u"DBERR_DATABASE_CLOSE", &SDatabase::CloseDatabase, handle->ErrorMessage(result),
                     {result});
}

bool SQLite3Database::IsOpen() const { return get()->Connection() != nullptr; }

bool SQLite3Database::InTransaction() const {
    sqlite3* connection = get()->Connection();
    return connection && sqlite3_get_autocommit(connection) == 0;
}

int32_t SQLite3Database::Exec(const QString& sql) {
    SQLite3DatabaseHandle* handle = get();
    CheckExecuted(__LINE__, *handle, handle->Exec16(sql), sql);
    return handle->Changes();
}

void SQLite3Database::ExecKept(const QString& sql) {
    SQLite3DatabaseHandle* handle = get();
    CheckExecuted(__LINE__, *handle, handle->ExecKept16(sql), sql);
}

SQLite3Statement SQLite3Database::Prepare(const QString& sql) const {
    SQLite3DatabaseHandle* handle = get();
    sqlite3_stmt* statement = nullptr;
    const int result = handle->Prepare16(sql, &statement);
    if (IsSqliteFailure(result))
        RaiseDbError(__LINE__, u"DBERR_DATABASE_PREPARING", &SDatabase::DBPreparing, handle->ErrorMessage(result),
                     {TextArg(sql), result});
    return SQLite3Statement(new SQLite3StatementHandle(statement, handle->SensitiveValues));
}

SQLite3Statement SQLite3Database::Query(const QString& sql) const {
    SQLite3Statement statement = Prepare(sql);
    statement.Execute();
    return statement;
}

void SQLite3Database::ExecTransactionVerb(const QString& verb, const QString& name) {
    if (!name.isEmpty() && !IsPlainSqlName(name))
        RaiseDbError(__LINE__, u"DBERR_DATABASE_EXECUTING", &SDatabase::DBExecuting,
                     QStringLiteral("not a plain transaction name"), {TextArg(verb + name), SQLITE_ERROR});
    ExecKept(verb + name);
}

void SQLite3Database::BeginTransaction(const QString& name) {
    ExecTransactionVerb(QStringLiteral("BEGIN TRANSACTION "), name);
}

void SQLite3Database::CommitTransaction(const QString& name) {
    ExecTransactionVerb(QStringLiteral("COMMIT TRANSACTION "), name);
}

void SQLite3Database::RollbackTransaction(const QString& name) {
    ExecTransactionVerb(QStringLiteral("ROLLBACK TRANSACTION "), name);
}

void SQLite3Database::Vacuum() {
    // "VACUUM FULL" is refused by current SQLite ("unknown database FULL"); VACUUM does the whole job.
    // It copies the pages through statements of its own, which hand back only the primary code of a
    // failure unless extended codes are on: a page that failed its checksum (SQLITE_IOERR_DATA) would reach
    // the caller as a plain I/O error instead of a damaged store. They are on for its length alone.
    const QString sql = QStringLiteral("VACUUM");
    SQLite3DatabaseHandle* handle = get();
    sqlite3* db = handle->Connection();
    if (db)
        sqlite3_extended_result_codes(db, 1);
    const int result = handle->Exec16(sql);
    if (db)
        sqlite3_extended_result_codes(db, 0);
    if (IsSqliteFailure(result & 0xFF))
        RaiseDbError(__LINE__, u"DBERR_DATABASE_EXECUTING", &SDatabase::DBExecuting, handle->ErrorMessage(result),
                     {TextArg(sql), result & 0xFF});
}

int SQLite3Database::CreateCollation16(const QString& name, int textEncoding, void* context,
                                       int (*compare)(void*, int, const void*, int, const void*)) {
    return get()->CreateCollation16(name, textEncoding, context, compare);
}

int32_t SQLite3Database::GetBusyRetryCount() const { return get()->BusyRetryCount(); }

int32_t SQLite3Database::GetBusySleep() const { return get()->BusySleepMs(); }

void SQLite3Database::SetSensitiveValues(bool sensitive) { get()->SensitiveValues = sensitive; }

bool SQLite3Database::HasSensitiveValues() const { return get()->SensitiveValues; }

}  // namespace sqlite3xx
