#pragma once
// What the store-fault tests look at in the member's goods store: every row of its goods tables as stored
// (read on the store's own connection, so through the program's file layers), the pages of a table, and a
// page of the file as the disk holds it (or plain, unscrambled). Header-only: the test programs that use it
// link the goods store.

#include "database/DatabaseCfg.h"
#include "database/UserDB.h"
#include "dbcommon/DbPageScrambler.h"
#include "support/DamagedStores.h"
#include "support/TestRoot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <vector>

namespace test {

// table → rowid → row, for the goods tables a download or an upload writes.
inline StoredRows GoodsTablesRows(CUserDB& store) {
    StoredRows rows;
    sqlite3xx::SQLite3Database db = store.GetThreadConnection();
    sqlite3* connection = db.get()->Connection();
    for (const char* table : {"Goods", "PicUnit", "SkuUnit"}) {
        sqlite3_stmt* all = nullptr;
        const QByteArray sql = QByteArray("SELECT rowid, * FROM ") + table;
        EXPECT_EQ(sqlite3_prepare_v2(connection, sql.constData(), -1, &all, nullptr), SQLITE_OK)
            << sqlite3_errmsg(connection);
        auto& tableRows = rows[QString::fromLatin1(table)];
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(all)) == SQLITE_ROW)
            tableRows[sqlite3_column_int64(all, 0)] = EncodeColumns(all, 1);
        EXPECT_EQ(result, SQLITE_DONE) << table << ": " << sqlite3_errmsg(connection);
        sqlite3_finalize(all);
    }
    return rows;
}

inline int64_t StorePageSize(CUserDB& store) {
    return store.GetThreadConnection().Query(QStringLiteral("PRAGMA page_size")).FieldAt(0).AsInt64();
}

// The table's leaf pages in page order, by SQLite's dbstat.
inline std::vector<uint32_t> TableLeafPages(CUserDB& store, const QString& table) {
    std::vector<uint32_t> pages;
    sqlite3xx::SQLite3Statement stat = store.GetThreadConnection().Query(
        QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' ORDER BY pageno").arg(table));
    for (; !stat.IsEof(); stat.NextRow())
        pages.push_back(uint32_t(stat.FieldAt(0).AsInt64()));
    return pages;
}

// The whole store file as plain pages: unscrambled when the configuration scrambles the stores (the
// transform is positional, the same both ways). The seals stay in each page's reserve.
inline QByteArray PlainStoreFile(const QString& path) {
    QByteArray file = ReadBytes(path);
    if (GetDatabaseCfg()->Misc.Encrypted.load() != 0)
        ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(file.constData()),
                       reinterpret_cast<uint8_t*>(file.data()), int32_t(file.size()), 0);
    return file;
}

// One page of the file as the disk holds it.
inline QByteArray PageOnDisk(const QString& path, uint32_t page, int64_t pageSize) {
    return ReadBytes(path).mid(qsizetype(page - 1) * pageSize, pageSize);
}

// Writes one page's bytes (as the disk holds them) into the file at its place.
inline void PutPageOnDisk(const QString& path, uint32_t page, int64_t pageSize, const QByteArray& bytes) {
    QByteArray file = ReadBytes(path);
    file.replace(qsizetype(page - 1) * pageSize, pageSize, bytes);
    WriteBytes(path, file);
}

// Flips one bit in the middle of the page on the disk, as a bad sector or a stray write would: the page's
// seal no longer holds. Returns the damaged page as the disk now holds it.
inline QByteArray DamagePageOnDisk(const QString& path, uint32_t page, int64_t pageSize) {
    QByteArray bytes = PageOnDisk(path, page, pageSize);
    bytes[qsizetype(pageSize / 2)] = char(bytes[qsizetype(pageSize / 2)] ^ 0x10);
    PutPageOnDisk(path, page, pageSize, bytes);
    return bytes;
}

}  // namespace test
