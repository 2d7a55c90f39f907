#pragma once
// Small helpers of the goods store's operations for running statements and reading their rows.

#include "dbcommon/Sqlite3Statement.h"

#include <QString>

#include <cstdint>

namespace userdb {

// The column of that name in the result: the one spelled exactly so, else the first whose name matches
// without regard to ASCII letter case. SQLite names a plain column reference after the table's declared
// column ("CLIENTID" in a statement comes back as "ClientId"), so the statements' own spelling may
// differ from the result's.
sqlite3xx::SQLite3Field Column(const sqlite3xx::SQLite3Statement& statement, const QString& name);

// The column's value; 0 or the empty text when the result has no such column.
int32_t ColumnInt(const sqlite3xx::SQLite3Statement& statement, const QString& name);
int64_t ColumnInt64(const sqlite3xx::SQLite3Statement& statement, const QString& name);
double ColumnDouble(const sqlite3xx::SQLite3Statement& statement, const QString& name);
QString ColumnText(const sqlite3xx::SQLite3Statement& statement, const QString& name);

// Calls `read` for the current row and each following one.
template <class Read>
void ForEachRow(sqlite3xx::SQLite3Statement& statement, Read read) {
    while (!statement.IsEof()) {
        read(statement);
        statement.NextRow();
    }
}

// The stamp of a record of uploaded content: the local time of `secondsSinceEpoch` with a two-digit year
// ("26-12-17, 09:05:00"), so that the text order is the time order within one century.
QString UniqueGoodsTimeText(int64_t secondsSinceEpoch);

// Writes a statement text to the debugger output when a debugger is attached (texts only: values are
// bound and never part of them).
void TraceStatementText(const QString& sql);

}  // namespace userdb
