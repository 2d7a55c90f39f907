#include "database/UserDBStatements.h"

#include "common/DebugLog.h"

#include <sqlite3.h>

#include <cstdio>

namespace userdb {

using sqlite3xx::SQLite3Field;
using sqlite3xx::SQLite3Statement;

SQLite3Field Column(const SQLite3Statement& statement, const QString& name) {
    const SQLite3Field exact = statement.FieldByName(name);
    if (exact.IsValid() || !statement.get())
        return exact;
    sqlite3_stmt* raw = statement.get()->Statement();
    const int count = statement.GetColumnCount();
    for (int index = 0; index < count; ++index) {
        const auto* columnName = static_cast<const char16_t*>(sqlite3_column_name16(raw, index));
        if (columnName && QString::fromUtf16(columnName).compare(name, Qt::CaseInsensitive) == 0)
            return statement.FieldAt(index);
    }
    return exact;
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

void TraceStatementText(const QString& sql) {
    if (!IsDebuggerAttached())
        return;
    const QByteArray bytes = (sql + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

}  // namespace userdb
