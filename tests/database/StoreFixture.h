#pragma once
// Fresh database files of each store, built from the configuration's texts as the stores build them.

#include "database/DatabaseCfg.h"
#include "database/RefetchMarks.h"
#include "database/SendJournal.h"
#include "database/StoreSchemas.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/TestRoot.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace test {

// A new file in a fresh folder with every build statement of the store run in order; each must succeed.
inline sqlite3xx::SQLite3Database NewStoreDatabase(EDbStore store, const CDatabaseCfg& cfg = CDatabaseCfg::BuiltIn()) {
    const QString path = NewTempFolder() + QStringLiteral("/store.db");
    sqlite3xx::SQLite3Database db(path);
    for (const EDbText id : StoreBuildStatements(store).Texts)
        EXPECT_NO_THROW(db.Exec(cfg.Text(id))) << QString::fromUtf16(CDatabaseCfg::Info(id).Key).toStdString();
    // The goods and trade stores gain their intent journal at every opening.
    if (store == EDbStore::Goods || store == EDbStore::Trade)
        CSendJournal::CreateTable(db);
    // The goods store gains the marks of goods a repair left to fetch again the same way.
    if (store == EDbStore::Goods)
        CRefetchMarks::CreateTable(db);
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

// The names of a statement's result columns, in order, as SQLite gives them.
inline QStringList ResultColumnNames(const sqlite3xx::SQLite3Statement& statement) {
    QStringList names;
    for (int i = 0; i < statement.GetColumnCount(); ++i) {
        const void* name = sqlite3_column_name16(statement.get()->Statement(), i);
        names << QString::fromUtf16(static_cast<const char16_t*>(name));
    }
    return names;
}

inline QStringList Sorted(QStringList names) {
    names.sort();
    return names;
}

// The names without those given; each of them must be there.
inline QStringList Without(QStringList names, const QStringList& left) {
    for (const QString& name : left)
        EXPECT_TRUE(names.removeOne(name)) << name.toStdString();
    return names;
}

inline int64_t CountRows(const sqlite3xx::SQLite3Database& db, const QString& table) {
    return db.Query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).FieldAt(0).AsInt64();
}

}  // namespace test
