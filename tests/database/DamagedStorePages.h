#pragma once
// A member's store with a page whose bytes changed on the disk, as a bad sector or a stray write
// changes them: the page's seal fails at every read from then on, and each read of the store that meets
// it fails as a damaged store (common/StoreFault.h). For the tests of what the store's readers and writers
// tell the seller then. Header-only.

#include "database/UserDB.h"
#include "dbcommon/Sqlite3Database.h"
#include "tests/database/GoodsStoreFixture.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace test {

inline int64_t StorePageBytes(sqlite3xx::SQLite3Database connection) {
    return connection.Query(QStringLiteral("PRAGMA page_size")).FieldAt(0).AsInt64();
}
inline int64_t StorePageBytes(CUserDB& store) { return StorePageBytes(store.GetThreadConnection()); }

// The pages of one kind ("leaf", "internal", "overflow") of a table or index, in page order, by dbstat.
inline std::vector<int64_t> StorePagesOf(sqlite3xx::SQLite3Database connection, const QString& name,
                                         const QString& kind) {
    std::vector<int64_t> pages;
    sqlite3xx::SQLite3Statement stat = connection.Query(
        QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = '%2' ORDER BY pageno")
            .arg(name, kind));
    for (; !stat.IsEof(); stat.NextRow())
        pages.push_back(stat.FieldAt(0).AsInt64());
    return pages;
}
inline std::vector<int64_t> StorePagesOf(CUserDB& store, const QString& name, const QString& kind) {
    return StorePagesOf(store.GetThreadConnection(), name, kind);
}

// Flips one bit in the middle of the page in the member's store file. The store's connections must be
// closed: an open one would read the page from its cache instead of the disk.
inline void FlipBitInStorePage(int64_t page, int64_t pageSize, const QString& path = StoreFilePath()) {
    QByteArray file = ReadBytes(path);
    const qsizetype at = qsizetype((page - 1) * pageSize + pageSize / 2);
    ASSERT_LT(at, file.size()) << "no such page";
    file[at] = char(file[at] ^ 0x10);
    WriteBytes(path, file);
}

}  // namespace test
