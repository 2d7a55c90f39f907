/*
 * Records requests in the SendIntent table and takes them out again once they are settled. Open
 * inserts a row and returns the id that Close later deletes by, while CloseAll deletes by record
 * and operation. Find and FindAll run a select and hand the statement to Rows, which turns it into
 * structs. The instance methods get their statements through Statement, and CreateTable must have
 * run on the store before them.
 */
#include "database/SendJournal.h"

#include "database/ColumnAdditions.h"
#include "dbcommon/Sqlite3Statement.h"

namespace {

// The index serves every look-up: a record's rows of one operation.
const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS SendIntent (Id INTEGER PRIMARY KEY, Record TEXT NOT NULL, "
    "Operation TEXT NOT NULL, OpKey TEXT NOT NULL DEFAULT '', Started INTEGER NOT NULL DEFAULT 0)");
// What an update was sent over and what it sent, added to the table of older stores; their rows (and the rows
// an older program writes) hold neither.
const QString kAddUpdateColumns = QStringLiteral(
    "ALTER TABLE SendIntent ADD COLUMN Base TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE SendIntent ADD COLUMN Sent TEXT NOT NULL DEFAULT ''");
const QString kCreateIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS SendIntent_Record ON SendIntent (Record, Operation)");
// The parameter names must match the ones Open binds, which are written there without the colon.
const QString kInsert = QStringLiteral(
    "INSERT INTO SendIntent (Record, Operation, OpKey, Started, Base, Sent) VALUES (:Record, :Operation, :OpKey, "
    ":Started, :Base, :Sent)");
const QString kDelete = QStringLiteral("DELETE FROM SendIntent WHERE Id = :Id");
const QString kDeleteOfRecord =
    QStringLiteral("DELETE FROM SendIntent WHERE Record = :Record AND Operation = :Operation");
// The three selects list the same seven columns in the same order, because Rows reads them by
// position. Id is SQLite's row id, and a new row gets one above the largest present, so ordering
// by it puts the oldest open row first.
const QString kSelectOfRecord = QStringLiteral(
    "SELECT Id, Record, Operation, OpKey, Started, Base, Sent FROM SendIntent WHERE Record = :Record AND Operation = "
    ":Operation ORDER BY Id");
const QString kSelectOfKey = QStringLiteral(
    "SELECT Id, Record, Operation, OpKey, Started, Base, Sent FROM SendIntent WHERE Record = :Record AND Operation = "
    ":Operation AND OpKey = :OpKey ORDER BY Id");
const QString kSelectOfOperation = QStringLiteral(
    "SELECT Id, Record, Operation, OpKey, Started, Base, Sent FROM SendIntent WHERE Operation = :Operation ORDER BY "
    "Id");

}  // namespace

// The cache is only borrowed: it may be null, and otherwise has to outlive the journal.
CSendJournal::CSendJournal(sqlite3xx::SQLite3Database connection, CStatementCache* kept)
    : m_connection(std::move(connection)), m_kept(kept) {}

// Without a cache the SQL is compiled anew at each call and wrapped with a null second argument,
// so callers handle one type either way.
CKeptStatement CSendJournal::Statement(const QString& sql) {
    return m_kept ? m_kept->Prepare(m_connection, sql) : CKeptStatement(m_connection.Prepare(sql), nullptr);
}

// The order matters: columns can be added only to a table that exists. A newly created table also
// lacks Base and Sent, so new and older stores get them by the same path.
void CSendJournal::CreateTable(sqlite3xx::SQLite3Database& connection) {
    connection.Exec(kCreateTable);
    // SQLite has no "IF NOT EXISTS" for ADD COLUMN and fails on a duplicate, so only the additions
    // still missing are run. A second opening therefore changes nothing.
    for (const QString& addition : MissingColumnAdditions(connection, kAddUpdateColumns))
        connection.Exec(addition);
    connection.Exec(kCreateIndex);
}

int64_t CSendJournal::Open(const QString& record, const QString& operation, const QString& key, int64_t started,
                           const SSentOver& sent) {
    CKeptStatement insert = Statement(kInsert);
    insert.ParamByName(QStringLiteral("Record")).BindString(record);
    insert.ParamByName(QStringLiteral("Operation")).BindString(operation);
    insert.ParamByName(QStringLiteral("OpKey")).BindString(key);
    insert.ParamByName(QStringLiteral("Started")).BindInt64(started);
    insert.ParamByName(QStringLiteral("Base")).BindString(sent.base);
    insert.ParamByName(QStringLiteral("Sent")).BindString(sent.sent);
    // Its id from the connection, not through RETURNING: that would gather the row in a temporary table
    // on every insert. An insert has no row to step to, so an autocommit write is committed here.
    insert.Execute();
    // SQLite keeps this id per connection, so it is read before any other insert can run on the
    // same connection.
    return insert.LastInsertRowId();
}

void CSendJournal::Close(int64_t id) {
    CKeptStatement remove = Statement(kDelete);
    remove.ParamByName(QStringLiteral("Id")).BindInt64(id);
    remove.Execute();
}

// The key plays no part here: with open rows for keys "a" and "b" under one record and operation,
// both go in a single statement.
void CSendJournal::CloseAll(const QString& record, const QString& operation) {
    CKeptStatement remove = Statement(kDeleteOfRecord);
    remove.ParamByName(QStringLiteral("Record")).BindString(record);
    remove.ParamByName(QStringLiteral("Operation")).BindString(operation);
    remove.Execute();
}

// A null key and an empty one differ: null leaves the key out of the condition, while an empty
// string selects just the rows whose OpKey is ''.
std::vector<SSendIntent> CSendJournal::Find(const QString& record, const QString& operation,
                                            const std::optional<QString>& key) {
    CKeptStatement rows = Statement(key ? kSelectOfKey : kSelectOfRecord);
    rows.ParamByName(QStringLiteral("Record")).BindString(record);
    rows.ParamByName(QStringLiteral("Operation")).BindString(operation);
    // The parameter exists only in kSelectOfKey, so it is bound under the same condition that
    // chose the statement.
    if (key)
        rows.ParamByName(QStringLiteral("OpKey")).BindString(*key);
    rows.Execute();
    return Rows(rows);
}

std::vector<SSendIntent> CSendJournal::FindAll(const QString& operation) {
    CKeptStatement rows = Statement(kSelectOfOperation);
    rows.ParamByName(QStringLiteral("Operation")).BindString(operation);
    rows.Execute();
    return Rows(rows);
}

// Expects a statement already executed and standing on its first row. The end is tested before
// each read, so an empty result gives an empty list.
std::vector<SSendIntent> CSendJournal::Rows(sqlite3xx::SQLite3Statement& rows) {
    std::vector<SSendIntent> found;
    for (; !rows.IsEof(); rows.NextRow()) {
        SSendIntent intent;
        // Positions follow the select lists, from 0 for Id to 6 for Sent; a column inserted in the
        // middle of a select would shift the ones after it.
        intent.id = rows.FieldAt(0).AsInt64();
        intent.record = rows.FieldAt(1).AsString();
        intent.operation = rows.FieldAt(2).AsString();
        intent.key = rows.FieldAt(3).AsString();
        intent.started = rows.FieldAt(4).AsInt64();
        intent.base = rows.FieldAt(5).AsString();
        intent.sent = rows.FieldAt(6).AsString();
        found.push_back(std::move(intent));
    }
    return found;
}
