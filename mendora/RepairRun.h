#pragma once
// One run of a repair (RepairJob.h), private to the job: what its steps share (the two open files, the
// page reader, the tables made and their counts, the bar, the result) and the small statement helpers
// they use. Its steps are split by what they do: the schema read or rebuilt (RepairRunSchema.cpp), the
// objects made in the new file (RepairRunObjects.cpp, each CREATE replayed by RepairCreateReplay.cpp),
// the copies by rowid (RepairRunCopy.cpp), the rows read from pages (RepairRunPageRows.cpp,
// RepairRunUnreached.cpp), the losses (RepairRunLosses.cpp) and the run's order (RepairJob.cpp). Used by
// the repair job on its worker thread only; nothing here is for other callers.

#include "mendora/PageReader.h"
#include "mendora/RepairDatabase.h"
#include "mendora/RepairJob.h"
#include "mendora/RepairProgress.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace repairrun {

inline QString Text(const char16_t* text) { return QString::fromUtf16(text); }

inline QString QuoteName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

inline bool IsInternalName(const QString& name) {
    return name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive);
}

struct SSchemaRow {
    QString Type;
    QString Name;
    QString TableName;
    QString Sql;
    uint32_t Root = 0;
};

struct STableCopy {
    QString Name;
    QStringList Columns;
    QStringList Types;  // the columns' declared types
    // The columns of text affinity: SQLite stores every number written to them as text, so a number read
    // there is bytes a damage changed.
    std::vector<bool> TextOnly;
    QString RowidName;   // a name of the rowid that no column hides; empty when all do
    int IpkColumn = -1;  // the column that is the rowid, -1 when none
    bool WithoutRowid = false;
    uint32_t Root = 0;
    int64_t Counted = -1;
    int64_t Copied = 0;
    int64_t Failed = 0;
    // Of Failed: the seller's rows put into the lost-and-found table (their overflow chain broken, their
    // leaf's seal broken), and rows its sound indexes do not hold (deleted rows a stale page brought back,
    // which its tree counted but the store no longer held).
    int64_t KeptApart = 0;
    int64_t Stale = 0;
    bool CutOff = false;
    // Of Failed: reads SQLite failed and rows it read that the new file refused. Without any, every row of
    // the tree was read once, and a page whose rows all went into the new file needs no second reading.
    int64_t ReadFailures = 0;
    // The rowids the copy left for the page reading (a broken overflow chain, a leaf out of place or with
    // a broken seal, a torn cell, a number in a text column).
    std::unordered_set<int64_t> LeftOut;
};

// Compiles the row's statement alone under an authorizer that allows only the creation of that row's own
// object, and runs it once; false when it is refused, holds more than one statement or fails
// (RepairCreateReplay.cpp).
bool ReplayCreate(sqlite3* target, const SSchemaRow& row);

inline sqlite3* Handle(const sqlite3xx::SQLite3Database& db) { return db.get()->Connection(); }

// A statement of our own text on a connection, finalized with the object.
class CRawStatement {
public:
    CRawStatement(sqlite3* db, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~CRawStatement() { sqlite3_finalize(m_statement); }
    CRawStatement(const CRawStatement&) = delete;
    CRawStatement& operator=(const CRawStatement&) = delete;
    sqlite3_stmt* get() const { return m_statement; }
    explicit operator bool() const { return m_statement != nullptr; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

inline QString ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? QString() : QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

enum class ECopyEnd { Done, Cancelled, WriteFailed };

// The value of a column of the row a statement stands on, as the page reader gives it (a text in the
// file's encoding: 1 UTF-8, 2 UTF-16le, 3 UTF-16be) (RepairRunCopy.cpp).
SPageValue SelectedValue(sqlite3_stmt* select, int column, int encoding);

// The values at `columns` of a row as one comparable key: a whole number by its value whether the record
// holds it as an integer or a real (a column of real affinity stores whole values as integers), another
// real by its bits, a text or blob by its bytes (RepairRunIndexedRows.cpp).
QByteArray KeyOf(const std::function<SPageValue(int column)>& valueAt, const std::vector<int>& columns);

// The quoted names of the first `count` columns but the `skip`th, joined by commas.
inline QString ColumnList(const QStringList& columns, int count, int skip) {
    QStringList quoted;
    for (int i = 0; i < count; ++i)
        if (i != skip)
            quoted << QuoteName(columns[i]);
    return quoted.join(QStringLiteral(", "));
}

class CRepairRun {
public:
    CRepairRun(const SRepairPaths& paths, const SRepairCallbacks& callbacks, const std::atomic<bool>& cancel)
        : m_paths(paths), m_callbacks(callbacks), m_cancel(cancel), m_progress(callbacks.Progress) {}

    SRepairResult Run();

private:
    SRepairResult End(ERepairOutcome outcome, const QString& message) {
        m_result.Outcome = outcome;
        m_result.Message = message;
        return m_result;
    }
    bool ReadSchema();
    bool SchemaReadWhole();
    bool RebuildSchema();
    void FindLostRoots();
    void CopyFileSettings();
    void CopyHeaderSettings();
    STableCopy* TableOfPage(const std::vector<SPageRow>& rows, const std::vector<STableCopy*>& candidates) const;
    std::vector<STableCopy*> PlaceableTables(uint32_t page, const std::vector<SPageRow>& rows,
                                             const std::vector<STableCopy*>& candidates) const;
    void MakeTables();
    ECopyEnd CopyRows(STableCopy& table);
    ECopyEnd CopyRowsWithoutRowid(STableCopy& table);
    void CopySequence();
    void WalkPages();
    bool ReadUnreachedRows();
    bool CopiedWhole(const STableCopy& table, uint32_t page, std::vector<int64_t>& rowids);
    void MakeLaterObjects();
    bool CountTables(int64_t& total);
    void ListLosses();
    int64_t RowsByIndexes(const STableCopy& table) const;
    // The goods of a goods store that lost rows, marked in the new file to be fetched again
    // (RepairRunRefetch.cpp).
    void MarkGoodsToFetchAgain();
    STableCopy* TableNamed(const char* name);
    // The (column value, rowid) entries of a sound index of the table that leads with the column; none
    // when it has no such index.
    std::optional<std::vector<std::pair<QString, int64_t>>> SoundIndexEntries(const STableCopy& table,
                                                                              const char* column);
    std::unordered_set<int64_t> RowidsInNewFile(const STableCopy& table);
    // The text of a failed write of the new file: the disk-full text when the disk has no room for
    // another file of the source's size, else the write-error text.
    QString WriteFailedMessage() const {
        const QString folder = QFileInfo(m_paths.Temp).absolutePath();
        const qint64 size = QFileInfo(m_paths.Source).size();
        return IsDiskFull(folder, size) ? DiskFullMessage(RepairSpaceNeeded(m_paths.Source), FreeSpaceIn(folder))
                                        : Text(kWriteFailedText);
    }
    // The copies by rowid go by the pages of the tables' trees: those of the tables copied before, and of
    // this table's the share its rows read so far are of the cells on its leaves.
    void ReportTablePages(const STableCopy& table, int64_t rowsRead) {
        const int64_t pages = m_reader.TreePages(table.Root);
        const int64_t cells = std::max<int64_t>(1, m_reader.LeafCells(table.Root));
        m_progress.Advance(m_pagesCopied + pages * std::min(rowsRead, cells) / cells, m_pagesToCopy);
    }
    void RowCopied() {
        ++m_result.Copied;
        if (m_callbacks.RowCopied)
            m_callbacks.RowCopied();
    }
    void RowFailed() {
        ++m_result.Failed;
        if (m_callbacks.RowFailed)
            m_callbacks.RowFailed();
    }
    bool InsertPageRow(const STableCopy& table, const SPageRow& row);
    bool InsertLostAndFound(const SPageRow& row);
    // Learns, per table, the rowids its indexes whose trees are sound hold (RepairRunIndexedRows.cpp).
    void ReadIndexedRowids();
    // Whether the table's sound indexes, where it has any, leave the rowid out: a row they do not hold was
    // deleted (a stale page put back brought it back) or never made whole, and is kept apart.
    bool NotIndexed(const STableCopy& table, int64_t rowid) const {
        const auto it = m_indexedRowids.find(table.Name);
        return it != m_indexedRowids.end() && it->second.count(rowid) == 0;
    }
    // Whether a sound index of the table holds the rowid under other values of its columns than the row's:
    // the row is an older version of itself (a leaf put back as it was before an update, its seal whole),
    // or the index is; nothing tells which, so the row is kept apart.
    // `valueAt` gives the row's value of a column of the table (by its position).
    bool ContradictedByIndex(const STableCopy& table, int64_t rowid,
                             const std::function<SPageValue(int column)>& valueAt) const;
    bool ContradictedByIndex(const STableCopy& table, const SPageRow& row) const {
        return ContradictedByIndex(table, row.Rowid, [&row](int column) {
            return size_t(column) < row.Values.size() ? row.Values[size_t(column)] : SPageValue{};
        });
    }
    // Puts a row kept apart into the lost-and-found table and counts it, also for its table when known.
    void KeepApart(const SPageRow& row, int64_t& counter, int64_t* tableCounter = nullptr) {
        if (!InsertLostAndFound(row))
            return;
        ++m_result.FromPages;
        ++m_result.LostAndFound;
        ++counter;
        if (tableCounter)
            ++*tableCounter;
        RowCopied();
    }
    // The indexes whose trees the walk found damaged or whose pages' seals were broken: they are made
    // anew from the rows, and the end text names them.
    QStringList RebuiltIndexes() const;
    bool HoldsRowid(const STableCopy& table, int64_t rowid) const;
    // Whether the row read from a page holds a number in a column of text affinity (see TextOnly).
    static bool HoldsNumberAsText(const STableCopy& table, const SPageRow& row) {
        for (size_t i = 0; i < row.Values.size() && i < table.TextOnly.size(); ++i)
            if (table.TextOnly[i] && (row.Values[i].Type == SQLITE_INTEGER || row.Values[i].Type == SQLITE_FLOAT))
                return true;
        return false;
    }

    const SRepairPaths& m_paths;
    const SRepairCallbacks& m_callbacks;
    const std::atomic<bool>& m_cancel;
    EDbFileForm m_form = EDbFileForm::Unknown;
    sqlite3xx::SQLite3Database m_source;
    sqlite3xx::SQLite3Database m_target;
    CPageReader m_reader;
    bool m_readerOpen = false;
    bool m_schemaRebuilt = false;
    bool m_headerRebuilt = false;  // page 1's header was gone and was made anew (mendora/LostHeader.h)
    // SQLite met damage in the trees while it read them: rows read before and after may hold changed bytes.
    bool m_damageReadPast = false;
    int64_t m_changedRows = 0;     // rows left out for a value no write of theirs could have stored
    uint32_t m_recordedPages = 0;  // the page count the damaged header named, when valid
    // What page 1 said of its checksum before its header was mended (the page reader leaves page 1 out).
    EFirstPageSeal m_firstPageSeal = EFirstPageSeal::NotSealed;
    CRepairProgress m_progress;
    int64_t m_pagesToCopy = 0;         // the pages of the trees of the tables copied by rowid
    int64_t m_pagesCopied = 0;         // of them, those of the tables copied so far
    std::set<uint32_t> m_schemaPages;  // pages of the schema table's rows, when it was rebuilt
    std::vector<SSchemaRow> m_schema;
    std::vector<STableCopy> m_tables;
    QString m_lostAndFound;
    int m_lostAndFoundFields = 0;
    std::map<QString, std::unordered_set<int64_t>> m_indexedRowids;  // table → rowids its sound indexes hold
    // The columns of a sound index of a table (positions in the table's columns) and, by rowid, the key
    // its entry holds (KeyOf).
    struct SIndexKeys {
        std::vector<int> Columns;
        std::unordered_map<int64_t, QByteArray> Keys;
    };
    std::map<QString, std::vector<SIndexKeys>> m_indexKeys;  // table → its sound indexes read
    std::map<std::pair<QString, int>, std::unique_ptr<CRawStatement>> m_pageInserts;  // table, fields
    std::map<int, std::unique_ptr<CRawStatement>> m_lostAndFoundInserts;              // by fields
    SRepairResult m_result;
};

}  // namespace repairrun
