/*
 * Reads result columns by name, turns times into text and echoes statement texts to stderr. The
 * typed readers go through Column, which looks the name up again on each call, so a loop over many
 * rows is better served by one lookup before it. They read the current row and leave moving on to
 * the caller.
 */
#include "database/UserDBStatements.h"

#include "common/DateTime.h"
#include "common/DebugLog.h"
#include "database/RowMapping.h"

#include <cstdio>

namespace userdb {

using sqlite3xx::SQLite3Field;
using sqlite3xx::SQLite3Statement;

SQLite3Field Column(const SQLite3Statement& statement, const QString& name) {
    return statement.FieldAt(rowmap::FindColumn(statement, name, rowmap::EColumnMatch::AnyCase));
}

int32_t ColumnInt(const SQLite3Statement& statement, const QString& name) { return Column(statement, name).AsInt(); }

int64_t ColumnInt64(const SQLite3Statement& statement, const QString& name) {
    return Column(statement, name).AsInt64();
}

double ColumnDouble(const SQLite3Statement& statement, const QString& name) {
    return Column(statement, name).AsDouble();
}

QString ColumnText(const SQLite3Statement& statement, const QString& name) {
    return Column(statement, name).AsString();
}

QString UniqueGoodsTimeText(int64_t secondsSinceEpoch) {
    return FormatTime(QStringLiteral("%y-%m-%d, %H:%M:%S"), secondsSinceEpoch);
}

void TraceStatementText(const QString& sql) {
    if (!IsDebuggerAttached())
        return;
    // The added line break keeps consecutive statements on separate lines.
    const QByteArray bytes = (sql + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

}  // namespace userdb
