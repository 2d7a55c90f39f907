#pragma once
// The damages a page's checksum meets, made on copies of a sound store for the repair's tests and its
// benchmark: a foreign writer (SQLite's own file layer, as the sqlite3 shell) that updates rows or VACUUMs,
// checksum bytes zeroed on every page, random bytes in the checksum bytes of some pages (their data
// untouched), a leaf torn with a changed digit elsewhere on it, and a leaf put back as it was before rows of
// it were deleted or before an update of an indexed column of its rows. Plain bytes in, plain bytes out; Scrambled
// makes the twin. Header-only, on the test thread.

#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageChecksum.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/DamagedStores.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace test {

// The scrambled twin of plain bytes.
inline QByteArray Scrambled(QByteArray bytes) {
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    ScrambleDbPage(0, 0, data, data, int32_t(bytes.size()), 0);
    return bytes;
}

// Every row of the plain file, read without the seals' check: what SQLite's own tools read.
inline StoredRows RowsUnchecked(const QString& path) {
    const CUncheckedPageReads unchecked;
    return ReadStoredRows(path, nullptr);
}

// Runs SQL on a copy of the sound store (at `work`) with SQLite's own file layer, as the sqlite3 shell or
// any other tool would: no seal written, none checked. The copy's bytes.
inline QByteArray ForeignWriterBytes(const QString& sound, const QString& sql, const QString& work) {
    QFile::remove(work);
    EXPECT_TRUE(QFile::copy(sound, work));
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(work).constData(), &db, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    const QByteArray bytes = ReadBytes(work);
    QFile::remove(work);
    return bytes;
}

// The first column of text type of the table that is no key.
inline QString TextColumnOf(const QString& sound, const QString& table) {
    SetPageCodec(nullptr);
    sqlite3xx::SQLite3Database db(sound);
    sqlite3xx::SQLite3Statement info = db.Query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    for (; !info.IsEof(); info.NextRow())
        if (info.FieldAt(2).AsString().toUpper().contains(QLatin1String("TEXT")) && info.FieldAt(5).AsInt() == 0)
            return info.FieldAt(1).AsString();
    ADD_FAILURE() << "no text column in " << table.toStdString();
    return {};
}

// A foreign update: `rows` rows of the table from a third of the way in get a text appended.
inline QString ForeignUpdateSql(const QString& sound, const QString& table, int rows) {
    const QString column = TextColumnOf(sound, table);
    return QStringLiteral(
               "UPDATE \"%1\" SET \"%2\" = coalesce(\"%2\", '') || ' 改' WHERE rowid IN (SELECT rowid "
               "FROM \"%1\" ORDER BY rowid LIMIT %3 OFFSET (SELECT count(*) / 3 FROM \"%1\"))")
        .arg(table, column)
        .arg(rows);
}

// The middle leaf page of the table's tree.
inline uint32_t MiddleLeafOf(const QString& sound, const QString& table) {
    std::vector<uint32_t> leaves;
    for (const auto& [page, info] : PageKinds(sound))
        if (info.Name == table && info.Kind == QLatin1String("leaf"))
            leaves.push_back(page);
    EXPECT_FALSE(leaves.empty());
    return leaves.empty() ? 0 : leaves[leaves.size() / 2];
}

inline uint32_t Big16At(const QByteArray& bytes, qsizetype at) {
    return (uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]);
}

// The rowids of the cells of a table leaf page (not page 1).
inline std::vector<int64_t> RowidsOnLeaf(const QByteArray& page) {
    std::vector<int64_t> rowids;
    const uint32_t cells = Big16At(page, 3);
    for (uint32_t i = 0; i < cells; ++i) {
        qsizetype at = Big16At(page, 8 + qsizetype(i) * 2);
        for (int varint = 0; varint < 2; ++varint) {
            int64_t value = 0;
            for (int n = 0; n < 9; ++n) {
                const uint8_t byte = uint8_t(page[at++]);
                if (n == 8) {
                    value = (value << 8) | byte;
                    break;
                }
                value = (value << 7) | (byte & 0x7F);
                if ((byte & 0x80) == 0)
                    break;
            }
            if (varint == 1)
                rowids.push_back(value);
        }
    }
    return rowids;
}

// The bytes with every page's checksum bytes zeroed, as a writer that knows no checksums leaves the pages
// it makes.
inline QByteArray ReserveZeroedBytes(QByteArray bytes) {
    const int size = PlainPageSize(bytes);
    for (qsizetype at = size; at <= bytes.size(); at += size)
        std::memset(bytes.data() + at - kPageChecksumBytes, 0, kPageChecksumBytes);
    return bytes;
}

// The table's middle leaf torn (the second sector from its end, among its cells, zeros, as a write that
// stopped leaves it) with one digit of a cell elsewhere on the page made the next digit: a value that
// still decodes, changed.
inline QByteArray TornFlipBytes(const QString& sound, const QString& table) {
    QByteArray bytes = ReadBytes(sound);
    const int size = PlainPageSize(bytes);
    const qsizetype start = qsizetype(MiddleLeafOf(sound, table) - 1) * size;
    const uint32_t content = Big16At(bytes, start + 5);
    const qsizetype torn = qsizetype(size) - 2 * 512;
    EXPECT_LT(qsizetype(content), torn - 512) << "a leaf full enough to tear";
    qsizetype flip = -1;
    for (qsizetype at = content; at < torn && flip < 0; ++at)
        if (bytes[start + at] >= '0' && bytes[start + at] <= '8')
            flip = at;
    EXPECT_GE(flip, 0) << "a digit to change on the leaf";
    if (flip >= 0)
        bytes[start + flip] = char(bytes[start + flip] + 1);
    std::memset(bytes.data() + start + torn, 0, 512);
    return bytes;
}

// The middle one of the table's leaves that hold at least `rows` rows (a table of long rows, such as the
// goods with their descriptions, has many leaves of one or two); 0 when none does.
inline uint32_t MiddleLeafHolding(const QString& sound, const QString& table, size_t rows) {
    const QByteArray bytes = ReadBytes(sound);
    const int size = PlainPageSize(bytes);
    std::vector<uint32_t> leaves;
    for (const auto& [page, info] : PageKinds(sound))
        if (info.Name == table && info.Kind == QLatin1String("leaf") && page > 1 &&
            RowidsOnLeaf(bytes.mid(qsizetype(page - 1) * size, size)).size() >= rows)
            leaves.push_back(page);
    EXPECT_FALSE(leaves.empty()) << "a leaf of " << table.toStdString() << " holding " << rows << " rows";
    return leaves.empty() ? 0 : leaves[leaves.size() / 2];
}

// A leaf of the table holding at least six rows put back as it was before four of its rows were deleted (a
// page restored from an older copy): every page was written whole once, so every seal holds. `seller` gets
// the rows after the delete, `deleted` the rowids deleted; `work` is a scratch path.
inline QByteArray StalePageBytes(const QString& sound, const QString& table, const QString& work, StoredRows& seller,
                                 std::vector<int64_t>& deleted) {
    const QByteArray before = ReadBytes(sound);
    const int size = PlainPageSize(before);
    const uint32_t leaf = MiddleLeafHolding(sound, table, 6);
    if (leaf == 0)
        return before;
    const qsizetype start = qsizetype(leaf - 1) * size;
    const std::vector<int64_t> rowids = RowidsOnLeaf(before.mid(start, size));
    deleted.assign(rowids.begin() + 1, rowids.begin() + 5);
    QFile::remove(work);
    EXPECT_TRUE(QFile::copy(sound, work));
    SetPageCodec(nullptr);
    {
        sqlite3xx::SQLite3Database db(work);
        db.Exec(QStringLiteral("DELETE FROM \"%1\" WHERE rowid IN (%2, %3, %4, %5)")
                    .arg(table)
                    .arg(deleted[0])
                    .arg(deleted[1])
                    .arg(deleted[2])
                    .arg(deleted[3]));
    }
    seller = ReadStoredRows(work, nullptr);
    QByteArray after = ReadBytes(work);
    QFile::remove(work);
    after.replace(start, size, before.mid(start, size));
    return after;
}

// The bytes with random bytes in the checksum bytes of one page in `every` after page 1 (their data
// untouched); `pages` gets the pages so changed.
inline QByteArray ReserveRandomBytes(QByteArray bytes, int every, uint32_t seed, std::vector<uint32_t>& pages) {
    const int size = PlainPageSize(bytes);
    uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const uint32_t count = uint32_t(bytes.size() / size);
    for (uint32_t page = 2; page <= count; ++page) {
        if (next() % uint32_t(every) != 0)
            continue;
        pages.push_back(page);
        for (int i = 0; i < kPageChecksumBytes; ++i)
            bytes[qsizetype(page) * size - kPageChecksumBytes + i] = char(uint8_t(next()));
    }
    return bytes;
}

// A leaf of the table holding at least two rows put back as it was before the indexed column `column` of
// its rows was changed (a page restored from an older copy, a lost update): every seal holds, and the
// table's index of that column holds the new values. `seller` gets the rows after the update, `changed` the
// rowids updated; `work` is a scratch path.
inline QByteArray StaleIndexedBytes(const QString& sound, const QString& table, const QString& column,
                                    const QString& work, StoredRows& seller, std::vector<int64_t>& changed) {
    const QByteArray before = ReadBytes(sound);
    const int size = PlainPageSize(before);
    const uint32_t leaf = MiddleLeafHolding(sound, table, 2);
    if (leaf == 0)
        return before;
    const qsizetype start = qsizetype(leaf - 1) * size;
    changed = RowidsOnLeaf(before.mid(start, size));
    QStringList rowids;
    for (const int64_t rowid : changed)
        rowids << QString::number(rowid);
    QFile::remove(work);
    EXPECT_TRUE(QFile::copy(sound, work));
    SetPageCodec(nullptr);
    {
        sqlite3xx::SQLite3Database db(work);
        db.Exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = coalesce(\"%2\", 0) + 1 WHERE rowid IN (%3)")
                    .arg(table, column, rowids.join(u',')));
    }
    seller = ReadStoredRows(work, nullptr);
    QByteArray after = ReadBytes(work);
    QFile::remove(work);
    after.replace(start, size, before.mid(start, size));
    return after;
}

}  // namespace test
