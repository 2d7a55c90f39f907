#pragma once
// Damaged copies of real stores for the repair's tests: a goods store and a trade store built from the
// configuration's own schema texts and filled with rows of every kind (Chinese texts with quotes, long
// texts on overflow pages, empty and large BLOBs, NULLs), and a fault writer that breaks chosen pages of a
// plain copy (zeroed, torn, cut, a bad header) and makes its scrambled twin from the same bytes. Which
// page holds what comes from SQLite's dbstat on the plain file; which rows a page holds from its cells.
// Header-only: it needs the database layer, which test support itself does not link.

#include "database/DatabaseCfg.h"
#include "database/StoreSchemas.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/TestRoot.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace test {

// One row as stored: its values, each tagged with its storage type, in one comparable byte string.
using StoredRow = QByteArray;
// table → rowid → row.
using StoredRows = std::map<QString, std::map<int64_t, StoredRow>>;

inline StoredRow EncodeColumns(sqlite3_stmt* statement, int first) {
    StoredRow row;
    for (int i = first; i < sqlite3_column_count(statement); ++i) {
        const int type = sqlite3_column_type(statement, i);
        row += char('0' + type);
        switch (type) {
        case SQLITE_INTEGER:
            row += QByteArray::number(qlonglong(sqlite3_column_int64(statement, i)));
            break;
        case SQLITE_FLOAT:
            row += QByteArray::number(sqlite3_column_double(statement, i), 'g', 17);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
            row += QByteArray::number(sqlite3_column_bytes(statement, i)) + ':' +
                   QByteArray(bytes, sqlite3_column_bytes(statement, i));
            break;
        }
        default:
            break;
        }
        row += '|';
    }
    return row;
}

// Every row of every table SQLite knows in the file (internal tables left out, and the marks a repair writes
// of the goods it could not bring back whole, RefetchGoods: no rows of the store's), opened under the
// transform given.
inline StoredRows ReadStoredRows(const QString& path, DbPageTransform transform, const QString& only = {}) {
    SetPageCodec(transform);
    StoredRows rows;
    sqlite3xx::SQLite3Database db(path);
    QStringList tables;
    sqlite3xx::SQLite3Statement list =
        db.Query(QStringLiteral("SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND "
                                "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name != 'RefetchGoods'"));
    for (; !list.IsEof(); list.NextRow())
        tables << list.FieldAt(0).AsString();
    list = {};
    for (const QString& table : tables) {
        if (!only.isEmpty() && table != only)
            continue;
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        sqlite3xx::SQLite3Statement all = db.Query(QStringLiteral("SELECT rowid, * FROM \"%1\"").arg(quoted));
        auto& tableRows = rows[table];
        for (; !all.IsEof(); all.NextRow())
            tableRows[sqlite3_column_int64(all.get()->Statement(), 0)] = EncodeColumns(all.get()->Statement(), 1);
    }
    SetPageCodec(nullptr);
    return rows;
}

// Rows a repair brought back into the store's own tables against the sound store's: none invented, none
// changed (the lost-and-found tables are left out).
inline void ExpectOnlyOriginalRows(const StoredRows& repaired, const StoredRows& original) {
    for (const auto& [table, rows] : repaired) {
        if (table.startsWith(QLatin1String("lost_and_found")))
            continue;
        ASSERT_TRUE(original.count(table)) << table.toStdString();
        for (const auto& [rowid, row] : rows) {
            const auto it = original.at(table).find(rowid);
            ASSERT_TRUE(it != original.at(table).end()) << table.toStdString() << " invented rowid " << rowid;
            EXPECT_EQ(row, it->second) << table.toStdString() << " rowid " << rowid;
        }
    }
}

// A value for column `column` of row `row` after its declared type; unique per row where it may be a key.
inline void BindFillValue(sqlite3_stmt* statement, int index, const QString& declared, int row, int column, bool key,
                          bool longTexts) {
    const QString type = declared.toUpper();
    if (!key && row % 11 == 3) {
        sqlite3_bind_null(statement, index);
    } else if (type.contains(QLatin1String("INT"))) {
        sqlite3_bind_int64(statement, index, int64_t(row) * 31 + column);
    } else if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA"))) {
        sqlite3_bind_double(statement, index, row * 1.25 + column);
    } else if (type.contains(QLatin1String("BLOB"))) {
        QByteArray bytes(row % 5 == 0 ? 0 : 50 + row % 300, char(row));
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else {
        QString text = longTexts ? QStringLiteral("商品%1 第%2列 'quote' \"double\" 羊毛衫").arg(row).arg(column)
                                 : QStringLiteral("交易%1'%2").arg(row).arg(column);
        if (longTexts && column == 1 && !key)
            text = text.repeated(row % 7 == 0 ? 120 : 40);  // a long text, on overflow pages for every 7th row
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

// Fills `rows` rows into the table, every column after its declared type.
inline void FillTable(sqlite3xx::SQLite3Database& db, const QString& table, int rows, bool longTexts = true) {
    QStringList columns;
    QStringList types;
    QList<bool> keys;
    sqlite3xx::SQLite3Statement info = db.Query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    for (; !info.IsEof(); info.NextRow()) {
        columns << info.FieldAt(1).AsString();
        types << info.FieldAt(2).AsString();
        keys << (info.FieldAt(5).AsInt() > 0);
    }
    info = {};
    QStringList marks(columns.size(), QStringLiteral("?"));
    const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" VALUES(%2)").arg(table, marks.join(u',')).toUtf8();
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get()->Connection(), sql.constData(), -1, &insert, nullptr), SQLITE_OK);
    db.BeginTransaction();
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < columns.size(); ++c)
            BindFillValue(insert, c + 1, types[c], row, c, keys[c], longTexts);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db.get()->Connection());
        sqlite3_reset(insert);
    }
    db.CommitTransaction();
    sqlite3_finalize(insert);
}

// A plain store file of the kind, built as the store builds it and filled: goods with pictures and SKUs,
// or trades with their orders.
inline QString BuildFilledStore(EDbStore store, int rows, const QString& folder = NewTempFolder()) {
    SetPageCodec(nullptr);
    const QString path =
        folder + (store == EDbStore::Trade ? QStringLiteral("/Trade.db") : QStringLiteral("/User4.db"));
    sqlite3xx::SQLite3Database db(path);
    if (store == EDbStore::Trade)
        db.Exec(QStringLiteral("PRAGMA page_size = 32768;"));
    for (const EDbText id : StoreBuildStatements(store).Texts)
        db.Exec(CDatabaseCfg::BuiltIn().Text(id));
    if (store == EDbStore::Trade) {
        FillTable(db, QStringLiteral("Trades"), rows, false);
        FillTable(db, QStringLiteral("Orders"), rows / 2, false);
    } else {
        FillTable(db, QStringLiteral("Goods"), rows);
        FillTable(db, QStringLiteral("PicUnit"), rows);
        FillTable(db, QStringLiteral("SkuUnit"), rows * 2);
    }
    db.Close();
    return path;
}

struct SPageInfo {
    QString Name;  // the table or index the page belongs to
    QString Kind;  // "leaf", "internal" or "overflow"
};

// The pages of a plain file by dbstat: page number → owner and kind.
inline std::map<uint32_t, SPageInfo> PageKinds(const QString& plainPath) {
    SetPageCodec(nullptr);
    std::map<uint32_t, SPageInfo> pages;
    sqlite3xx::SQLite3Database db(plainPath);
    sqlite3xx::SQLite3Statement stat = db.Query(QStringLiteral("SELECT pageno, name, pagetype FROM dbstat"));
    for (; !stat.IsEof(); stat.NextRow())
        pages[uint32_t(stat.FieldAt(0).AsInt64())] = {stat.FieldAt(1).AsString(), stat.FieldAt(2).AsString()};
    return pages;
}

inline int32_t PlainPageSize(const QByteArray& file) {
    const int32_t raw = (uint8_t(file[16]) << 8) | uint8_t(file[17]);
    return raw == 1 ? 65536 : raw;
}

// The rowids of the cells of a sound table leaf page of a plain file.
inline std::vector<int64_t> LeafRowids(const QByteArray& file, uint32_t page) {
    const int32_t size = PlainPageSize(file);
    const QByteArray bytes = file.mid(qsizetype(page - 1) * size, size);
    const int header = page == 1 ? 100 : 0;
    std::vector<int64_t> rowids;
    const int cells = (uint8_t(bytes[header + 3]) << 8) | uint8_t(bytes[header + 4]);
    for (int i = 0; i < cells; ++i) {
        int at = (uint8_t(bytes[header + 8 + 2 * i]) << 8) | uint8_t(bytes[header + 9 + 2 * i]);
        for (int skip = 0; skip < 9 && (uint8_t(bytes[at++]) & 0x80); ++skip) {
        }
        uint64_t rowid = 0;
        for (int n = 0; n < 9; ++n) {
            const uint8_t byte = uint8_t(bytes[at++]);
            if (n == 8) {
                rowid = (rowid << 8) | byte;
                break;
            }
            rowid = (rowid << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                break;
        }
        rowids.push_back(int64_t(rowid));
    }
    return rowids;
}

enum class EDbFault {
    ZeroedLeaf,       // a table leaf page in the middle of the table, all zeros
    TornLeaf,         // a table leaf page whose second half was never written (a write cut off)
    ZeroedInterior,   // an interior page of the table below its root
    ZeroedRoot,       // the table's root page
    ZeroedFirstPage,  // page 1: the header and the schema
    HalfFirstPage,    // page 1's second half, where the schema's cells are: the header kept
    CutAtPage,        // the file ends three pages early, at a page boundary
    CutInsidePage,    // the file ends in the middle of its last page
    BadMagic,
    BadPageSize,
    BadPageCount,          // a page count past the file's end, marked valid
    BrokenIndex,           // an index leaf page of the table, all zeros
    ZeroedFirstTwoPages,   // pages 1 and 2, all zeros
    InteriorAndLeaf,       // an interior page of the table below its root and the first leaf below it
    CutAtShare,            // the file ends at 60 % of its pages
    ZeroedOverflowTail,    // the last page of an overflow chain of a row of the table, all zeros
    BitFlips,              // one bit flipped in 1 % of the pages, page 1 spared
    ZeroedPercent,         // 5 % of the pages after page 1, all zeros
    ZeroedSector,          // an eighth of a table leaf page, five eighths into it, all zeros: sectors a write lost
    FlippedBitInLeaf,      // one bit of a table leaf page, three quarters into it, flipped: a value still valid
    FlippedBitInLastLeaf,  // one bit of the first cell of the table's last leaf, whose free space is zeros
};

// The child pages an interior table page points to, in order, the right-most last.
inline std::vector<uint32_t> InteriorChildren(const QByteArray& file, uint32_t page) {
    const int32_t size = PlainPageSize(file);
    const QByteArray bytes = file.mid(qsizetype(page - 1) * size, size);
    const auto big16 = [&](int at) { return (uint32_t(uint8_t(bytes[at])) << 8) | uint8_t(bytes[at + 1]); };
    const auto big32 = [&](int at) { return (big16(at) << 16) | big16(at + 2); };
    std::vector<uint32_t> children;
    const uint32_t cells = big16(3);
    for (uint32_t i = 0; i < cells; ++i)
        children.push_back(big32(int(big16(12 + int(i) * 2))));
    children.push_back(big32(8));
    return children;
}

struct SDamagedCopy {
    QString Path;
    std::set<uint32_t> DamagedPages;  // the pages whose rows may be lost
};

// Copies the sound plain file `plain` to `target` with the fault applied to `table`'s pages, then
// scrambles the whole copy when asked (the transform is positional, so the twin holds the same damage).
inline SDamagedCopy WriteDamagedCopy(const QString& plain, const QString& target, EDbFault fault, const QString& table,
                                     bool scrambled) {
    QByteArray file = ReadBytes(plain);
    const int32_t pageSize = PlainPageSize(file);
    const uint32_t pageCount = uint32_t(file.size() / pageSize);
    const std::map<uint32_t, SPageInfo> kinds = PageKinds(plain);
    const auto pagesOf = [&](const QString& name, const QString& kind) {
        std::vector<uint32_t> found;
        for (const auto& [page, info] : kinds)
            if (info.Name == name && info.Kind == kind)
                found.push_back(page);
        return found;
    };
    uint32_t rootPage = 0;
    {
        sqlite3xx::SQLite3Database db(plain);
        rootPage = uint32_t(db.Query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table))
                                .FieldAt(0)
                                .AsInt64());
    }
    SDamagedCopy copy{target, {}};
    const auto zero = [&](uint32_t page) {
        file.replace(qsizetype(page - 1) * pageSize, pageSize, QByteArray(pageSize, '\0'));
        copy.DamagedPages.insert(page);
    };
    switch (fault) {
    case EDbFault::ZeroedLeaf: {
        const std::vector<uint32_t> leaves = pagesOf(table, QStringLiteral("leaf"));
        zero(leaves[leaves.size() / 2]);
        break;
    }
    case EDbFault::TornLeaf: {
        const std::vector<uint32_t> leaves = pagesOf(table, QStringLiteral("leaf"));
        const uint32_t page = leaves[leaves.size() / 3];
        file.replace(qsizetype(page - 1) * pageSize + pageSize / 2, pageSize / 2, QByteArray(pageSize / 2, '\0'));
        copy.DamagedPages.insert(page);
        break;
    }
    case EDbFault::ZeroedInterior: {
        std::vector<uint32_t> interiors = pagesOf(table, QStringLiteral("internal"));
        std::erase(interiors, rootPage);
        EXPECT_FALSE(interiors.empty()) << "the table has no interior page below its root";
        if (!interiors.empty())
            zero(interiors.front());
        break;
    }
    case EDbFault::ZeroedRoot:
        zero(rootPage);
        break;
    case EDbFault::ZeroedFirstPage:
        zero(1);
        break;
    case EDbFault::HalfFirstPage:
        file.replace(pageSize / 2, pageSize / 2, QByteArray(pageSize / 2, '\0'));
        break;
    case EDbFault::CutAtPage:
        for (uint32_t page = pageCount - 2; page <= pageCount; ++page)
            copy.DamagedPages.insert(page);
        file.truncate(qsizetype(pageCount - 3) * pageSize);
        break;
    case EDbFault::CutInsidePage:
        copy.DamagedPages.insert(pageCount);
        file.truncate(qsizetype(pageCount - 1) * pageSize + pageSize / 2);
        break;
    case EDbFault::BadMagic:
        file.replace(0, 6, "SQLITE");
        break;
    case EDbFault::BadPageSize:
        file[16] = char(0x12);
        file[17] = char(0x34);
        break;
    case EDbFault::BadPageCount: {
        const uint32_t count = pageCount + 500;
        for (int i = 0; i < 4; ++i)
            file[28 + i] = char(uint8_t(count >> (24 - 8 * i)));
        break;
    }
    case EDbFault::ZeroedFirstTwoPages:
        zero(1);
        zero(2);
        break;
    case EDbFault::InteriorAndLeaf: {
        std::vector<uint32_t> interiors = pagesOf(table, QStringLiteral("internal"));
        std::erase(interiors, rootPage);
        // A tree of two levels has no interior page but its root: the root and a leaf then.
        if (interiors.empty())
            interiors.push_back(rootPage);
        uint32_t below = interiors.front();
        // Down to a page whose children are leaves: the leaf zeroed with it is one of them.
        while (kinds.count(InteriorChildren(file, below).front()) &&
               kinds.at(InteriorChildren(file, below).front()).Kind == QLatin1String("internal"))
            below = InteriorChildren(file, below).front();
        const uint32_t leaf = InteriorChildren(file, below).front();
        zero(interiors.front());
        zero(leaf);
        break;
    }
    case EDbFault::CutAtShare:
        for (uint32_t page = pageCount * 6 / 10 + 1; page <= pageCount; ++page)
            copy.DamagedPages.insert(page);
        file.truncate(qsizetype(pageCount * 6 / 10) * pageSize);
        break;
    case EDbFault::ZeroedOverflowTail: {
        std::vector<uint32_t> tails;
        for (const uint32_t page : pagesOf(table, QStringLiteral("overflow")))
            if (file.mid(qsizetype(page - 1) * pageSize, 4) == QByteArray(4, '\0'))
                tails.push_back(page);
        EXPECT_FALSE(tails.empty()) << "no row of the table has an overflow chain";
        zero(tails[tails.size() / 2]);
        break;
    }
    case EDbFault::ZeroedSector: {
        const std::vector<uint32_t> leaves = pagesOf(table, QStringLiteral("leaf"));
        const uint32_t page = leaves[leaves.size() / 2];
        file.replace(qsizetype(page - 1) * pageSize + pageSize / 8 * 5, pageSize / 8, QByteArray(pageSize / 8, '\0'));
        copy.DamagedPages.insert(page);
        break;
    }
    case EDbFault::FlippedBitInLeaf: {
        const std::vector<uint32_t> leaves = pagesOf(table, QStringLiteral("leaf"));
        const uint32_t page = leaves[leaves.size() * 2 / 3];
        file[qsizetype(page - 1) * pageSize + pageSize / 4 * 3] ^= char(1);
        copy.DamagedPages.insert(page);
        break;
    }
    case EDbFault::FlippedBitInLastLeaf: {
        // The leaf an append made last holds few cells: sectors of its free space are all zeros.
        const uint32_t page = pagesOf(table, QStringLiteral("leaf")).back();
        const qsizetype at = qsizetype(page - 1) * pageSize;
        const uint32_t start = (uint32_t(uint8_t(file[at + 5])) << 8) | uint8_t(file[at + 6]);
        file[at + start + 12] ^= char(1);
        copy.DamagedPages.insert(page);
        break;
    }
    case EDbFault::BitFlips:
    case EDbFault::ZeroedPercent: {
        std::mt19937 random(20261216);
        std::vector<uint32_t> pages;
        for (uint32_t page = 2; page <= pageCount; ++page)
            pages.push_back(page);
        std::shuffle(pages.begin(), pages.end(), random);
        pages.resize(size_t(pageCount) * (fault == EDbFault::BitFlips ? 1 : 5) / 100);
        for (const uint32_t page : pages) {
            if (fault == EDbFault::ZeroedPercent) {
                zero(page);
                continue;
            }
            const qsizetype bit = qsizetype(random() % uint32_t(pageSize * 8));
            file[qsizetype(page - 1) * pageSize + bit / 8] ^= char(1 << (bit % 8));
            copy.DamagedPages.insert(page);
        }
        break;
    }
    case EDbFault::BrokenIndex: {
        QString index;
        for (const auto& [page, info] : kinds)
            if (info.Name.startsWith(table + QLatin1Char('_')) && info.Kind == QLatin1String("leaf"))
                index = info.Name;
        const std::vector<uint32_t> leaves = pagesOf(index, QStringLiteral("leaf"));
        EXPECT_FALSE(leaves.empty()) << "no index of the table";
        zero(leaves[leaves.size() / 2]);
        copy.DamagedPages.clear();  // no table page is damaged
        break;
    }
    }
    if (scrambled)
        ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(file.constData()),
                       reinterpret_cast<uint8_t*>(file.data()), int32_t(file.size()), 0);
    WriteBytes(target, file);
    return copy;
}

// The scrambled form of a damaged plain copy as the disk of a scrambled store would hold it: the sectors
// the damage zeroed are zeros on the disk, not the scrambled image of zeros.
inline QByteArray ScrambledWithZerosOnDisk(const QString& soundPlain, const QString& damagedPlain) {
    const QByteArray sound = ReadBytes(soundPlain);
    QByteArray file = ReadBytes(damagedPlain);
    QByteArray scrambled = file;
    ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(file.constData()),
                   reinterpret_cast<uint8_t*>(scrambled.data()), int32_t(file.size()), 0);
    constexpr qsizetype kSector = 512;
    const QByteArray zeros(kSector, '\0');
    for (qsizetype at = 0; at + kSector <= file.size() && at + kSector <= sound.size(); at += kSector)
        if (file.mid(at, kSector) == zeros && sound.mid(at, kSector) != zeros)
            scrambled.replace(at, kSector, zeros);
    return scrambled;
}

// The rowids of `table` that sit on table leaf pages the damage left alone, from the sound plain file.
inline std::set<int64_t> RowidsOnSoundPages(const QString& plain, const QString& table,
                                            const std::set<uint32_t>& damaged) {
    const QByteArray file = ReadBytes(plain);
    std::set<int64_t> rowids;
    for (const auto& [page, info] : PageKinds(plain))
        if (info.Name == table && info.Kind == QLatin1String("leaf") && damaged.count(page) == 0)
            for (const int64_t rowid : LeafRowids(file, page))
                rowids.insert(rowid);
    return rowids;
}

// Rows per table of a plain file that are rows of the original store, internal tables left out. A row of
// a store table counts where it equals the original row of its rowid; a row of a lost-and-found table
// (either side's layout: its rowid in "id", its field count in "nfield", its fields in c0, c1, ...) where
// its fields equal the original row of that rowid in some table. A row read from a torn page can come
// back with zeros for its lost bytes: such a row is not counted, on either side.
inline std::map<QString, int64_t> IntactRowCounts(const QString& path, const StoredRows& original,
                                                  DbPageTransform transform = nullptr) {
    std::map<QString, int64_t> counts;
    const StoredRows rows = ReadStoredRows(path, transform);
    for (const auto& [table, tableRows] : rows) {
        if (table.startsWith(QLatin1String("lost_and_found")) || !original.count(table))
            continue;
        int64_t& count = counts[table];
        for (const auto& [rowid, row] : tableRows) {
            const auto it = original.at(table).find(rowid);
            count += it != original.at(table).end() && it->second == row;
        }
    }
    SetPageCodec(transform);
    sqlite3xx::SQLite3Database db(path);
    for (const auto& [table, tableRows] : rows) {
        if (!table.startsWith(QLatin1String("lost_and_found")))
            continue;
        int fields = 0;
        for (sqlite3xx::SQLite3Statement info = db.Query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
             !info.IsEof(); info.NextRow())
            fields += info.FieldAt(1).AsString().startsWith(QLatin1Char('c'));
        QStringList columns;
        for (int i = 0; i < fields; ++i)
            columns << QStringLiteral("c%1").arg(i);
        int64_t& count = counts[table];
        sqlite3xx::SQLite3Statement lost =
            db.Query(QStringLiteral("SELECT id, nfield, %1 FROM \"%2\"").arg(columns.join(u','), table));
        for (; !lost.IsEof(); lost.NextRow()) {
            const int64_t rowid = lost.FieldAt(0).AsInt64();
            const int used = int(lost.FieldAt(1).AsInt64());
            // The columns past the row's own fields are NULLs, each encoded as "5|".
            QByteArray row = EncodeColumns(lost.get()->Statement(), 2);
            const QByteArray unused = QByteArray("5|").repeated(fields - used);
            if (used > fields || !row.endsWith(unused))
                continue;
            row.chop(unused.size());
            count += std::any_of(original.begin(), original.end(), [&](const auto& table) {
                const auto it = table.second.find(rowid);
                return it != table.second.end() && it->second == row;
            });
        }
    }
    db.Close();
    SetPageCodec(nullptr);
    return counts;
}

inline QByteArray FileDigest(const QString& path) {
    return QCryptographicHash::hash(ReadBytes(path), QCryptographicHash::Sha256);
}

}  // namespace test
