#pragma once
// Fresh database files of each store, built from the configuration's texts as the stores build them.

#include "database/DatabaseCfg.h"
#include "database/StoreSchemas.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/TestRoot.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace test {

// A new file in a fresh folder with every build statement of the store run in order; each must succeed.
inline sqlite3xx::SQLite3Database NewStoreDatabase(EDbStore store, const CDatabaseCfg& cfg = CDatabaseCfg::BuiltIn()) {
    const QString path = NewTempFolder() + QStringLiteral("/store.db");
    sqlite3xx::SQLite3Database db(path);
    for (const EDbText id : StoreBuildStatements(store).Texts)
        EXPECT_NO_THROW(db.Exec(cfg.Text(id))) << QString::fromUtf16(CDatabaseCfg::Info(id).Key).toStdString();
    return db;
}

// The names of a table's columns, in order.
inline QStringList ColumnNames(const sqlite3xx::SQLite3Database& db, const QString& table) {
    QStringList names;
    sqlite3xx::SQLite3Statement info = db.Query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (!info.IsEof()) {
        names << info.FieldByName(QStringLiteral("name")).AsString();
        info.NextRow();
    }
    return names;
}

// The names of the tables of the file, sorted.
inline QStringList TableNames(const sqlite3xx::SQLite3Database& db) {
    QStringList names;
    sqlite3xx::SQLite3Statement tables =
        db.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (!tables.IsEof()) {
        names << tables.FieldAt(0).AsString();
        tables.NextRow();
    }
    return names;
}

inline int64_t CountRows(const sqlite3xx::SQLite3Database& db, const QString& table) {
    return db.Query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).FieldAt(0).AsInt64();
}

}  // namespace test
