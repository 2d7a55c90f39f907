#pragma once
// Every index of a goods store's Goods table with its definition, for the tests that prove a writer which
// drops and makes the indexes again leaves them as they were defined. Header only: the including program
// links the SQLite access layer.

#include "dbcommon/Sqlite3Database.h"
#include "dbcommon/Sqlite3Statement.h"

#include <QString>
#include <QStringList>

namespace test {

// "name: definition" of each index of the Goods table by name ("-" for the definition of a key's own index).
inline QStringList GoodsIndexDefinitions(const sqlite3xx::SQLite3Database& db) {
    QStringList indexes;
    for (sqlite3xx::SQLite3Statement row = db.Query(QStringLiteral(
             "SELECT name, ifnull(sql, '-') FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Goods' "
             "ORDER BY name"));
         !row.IsEof(); row.NextRow())
        indexes << row.FieldAt(0).AsString() + QStringLiteral(": ") + row.FieldAt(1).AsString();
    return indexes;
}

}  // namespace test
