/*
 * Filters a column-addition text against the store's actual layout. The text is split at ";", a
 * pattern takes the table and column names out of each piece, and SQLite's table description tells
 * whether the column exists. Only a piece that both fits the pattern and finds its column is
 * dropped.
 */
#include "database/ColumnAdditions.h"

#include <QRegularExpression>

namespace {

// A name as the texts write it: bare, or quoted in "", [] or ``.
QString Unquoted(const QString& name) {
    // A lone quote character would otherwise pass as both the opening and the closing one.
    if (name.size() >= 2) {
        const QChar first = name.front();
        const QChar last = name.back();
        if ((first == u'"' && last == u'"') || (first == u'[' && last == u']') || (first == u'`' && last == u'`'))
            return name.mid(1, name.size() - 2);
    }
    return name;
}

bool HasColumn(const sqlite3xx::SQLite3Database& db, const QString& table, const QString& column) {
    // SQLite compares column names without regard to letter case.
    sqlite3xx::SQLite3Statement statement = db.Prepare(
        QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(:Table) WHERE name = :Column COLLATE NOCASE"));
    // A table that does not exist yields no rows here, so the count is 0 and its addition stays
    // in.
    statement.ParamByName(QStringLiteral("Table")).BindString(table);
    statement.ParamByName(QStringLiteral("Column")).BindString(column);
    statement.Execute();
    return !statement.IsEof() && statement.FieldAt(0).AsInt() > 0;
}

}  // namespace

std::vector<QString> MissingColumnAdditions(const sqlite3xx::SQLite3Database& db, const QString& text) {
    static const QString name = QStringLiteral(R"(("[^"]+"|\[[^\]]+\]|`[^`]+`|\w+))");
    // From "ALTER TABLE [Goods] ADD COLUMN Price INTEGER" this captures "[Goods]" and "Price",
    // quotes included. The lookahead demands a space or the end after the column name, so a name
    // is never matched by its first part alone.
    static const QRegularExpression addition(QStringLiteral(R"(^\s*ALTER\s+TABLE\s+)") + name +
                                                 QStringLiteral(R"(\s+ADD\s+(?:COLUMN\s+)?)") + name +
                                                 QStringLiteral(R"((?=\s|$))"),
                                             QRegularExpression::CaseInsensitiveOption);
    std::vector<QString> missing;
    for (const QString& statement : text.split(u';', Qt::SkipEmptyParts)) {
        if (statement.trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch match = addition.match(statement);
        if (match.hasMatch() && HasColumn(db, Unquoted(match.captured(1)), Unquoted(match.captured(2))))
            continue;
        missing.push_back(statement);
    }
    return missing;
}
