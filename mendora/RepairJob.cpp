#include "mendora/RepairJob.h"

#include "common/MemberLockFile.h"
#include "common/XException.h"
#include "mendora/LostHeader.h"
#include "mendora/PageReader.h"
#include "mendora/RepairDatabase.h"
#include "mendora/RepairProgress.h"
#include "mendora/SchemaRecovery.h"
#include "mendora/SellerTableNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

const char16_t kRepairDoneText[] = u"修复已完成！";
const char16_t kSchemaDamagedText[] = u"主表被破坏，无法修复！";
const char16_t kWriteFailedText[] = u"数据库文件写入错误！";
const char16_t kSwapFailedText[] = u"数据库文件修复失败";
const char16_t kUnrecognisedFileText[] = u"无法识别的数据库文件，请确认文件是否有效！";
const char16_t kMainProgramRunningText[] = u"恢复数据前请先关闭ZanvelQuillmate！";
const char16_t kFolderNotWritableText[] = u"无法在数据库文件所在的文件夹中写入文件，请确认该文件夹可写！";
const char16_t kRepairCancelledText[] = u"已取消修复！";

namespace {

// The page transform is process-wide: one job at a time.
std::mutex g_jobLock;

QString Text(const char16_t* text) { return QString::fromUtf16(text); }

QString QuoteName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool IsInternalName(const QString& name) { return name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive); }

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
    int64_t Incomplete = 0;  // of Failed, rows left out because a page of their overflow chain is gone
    bool CutOff = false;
};

// What the authorizer lets a replayed CREATE do: create the one object of its own row, in main, and
// write the schema table while doing it. Everything else (ATTACH, PRAGMA, another object, a temporary
// one) is refused at compile time.
struct SAllowedCreate {
    int Action = 0;
    QByteArray Name;
};

int AuthorizeCreate(void* data, int action, const char* first, const char* second, const char* database, const char*) {
    const auto* allowed = static_cast<const SAllowedCreate*>(data);
    const bool inMain = database != nullptr && std::strcmp(database, "main") == 0;
    const auto isAllowedName = [&](const char* name) {
        return name != nullptr && sqlite3_stricmp(name, allowed->Name.constData()) == 0;
    };
    // A table's UNIQUE and PRIMARY KEY constraints make their own indexes, named by SQLite.
    if (action == SQLITE_CREATE_INDEX && allowed->Action == SQLITE_CREATE_TABLE && inMain && isAllowedName(second) &&
        first != nullptr && sqlite3_strnicmp(first, "sqlite_autoindex_", 17) == 0)
        return SQLITE_OK;
    // The first AUTOINCREMENT table makes the table of the counters.
    if (action == SQLITE_CREATE_TABLE && allowed->Action == SQLITE_CREATE_TABLE && inMain && first != nullptr &&
        sqlite3_stricmp(first, "sqlite_sequence") == 0)
        return SQLITE_OK;
    // A new index is filled at once.
    if (action == SQLITE_REINDEX)
        return allowed->Action == SQLITE_CREATE_INDEX && inMain && isAllowedName(first) ? SQLITE_OK : SQLITE_DENY;
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TRIGGER:
        return action == allowed->Action && inMain && isAllowedName(first) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return inMain && first != nullptr &&
                       (sqlite3_stricmp(first, "sqlite_master") == 0 || sqlite3_stricmp(first, "sqlite_schema") == 0)
                   ? SQLITE_OK
                   : SQLITE_DENY;
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

int CreateActionOf(const QString& type) {
    if (type == QLatin1String("table"))
        return SQLITE_CREATE_TABLE;
    if (type == QLatin1String("index"))
        return SQLITE_CREATE_INDEX;
    if (type == QLatin1String("view"))
        return SQLITE_CREATE_VIEW;
    if (type == QLatin1String("trigger"))
        return SQLITE_CREATE_TRIGGER;
    return 0;
}

bool OnlySpaceOrSemicolons(const char* tail) {
    for (; tail != nullptr && *tail != '\0'; ++tail)
        if (*tail != ';' && !std::isspace(static_cast<unsigned char>(*tail)))
            return false;
    return true;
}

// Compiles the row's statement alone under the authorizer and runs it once; false when it is refused,
// holds more than one statement or fails.
bool ReplayCreate(sqlite3* target, const SSchemaRow& row) {
    SAllowedCreate allowed{CreateActionOf(row.Type), row.Name.toUtf8()};
    if (allowed.Action == 0)
        return false;
    const QByteArray sql = row.Sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    sqlite3_set_authorizer(target, AuthorizeCreate, &allowed);
    const int prepared = sqlite3_prepare_v2(target, sql.constData(), int(sql.size()), &statement, &tail);
    sqlite3_set_authorizer(target, nullptr, nullptr);
    bool made = prepared == SQLITE_OK && statement != nullptr && OnlySpaceOrSemicolons(tail);
    made = made && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return made;
}

sqlite3* Handle(const sqlite3xx::SQLite3Database& db) { return db.get()->Connection(); }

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

QString ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? QString() : QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

enum class ECopyEnd { Done, Cancelled, WriteFailed };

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
    void MakeLaterObjects();
    void ListLosses();
    int64_t RowsByIndexes(const STableCopy& table) const;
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
    CRepairProgress m_progress;
    int64_t m_pagesToCopy = 0;         // the pages of the trees of the tables copied by rowid
    int64_t m_pagesCopied = 0;         // of them, those of the tables copied so far
    std::set<uint32_t> m_schemaPages;  // pages of the schema table's rows, when it was rebuilt
    std::vector<SSchemaRow> m_schema;
    std::vector<STableCopy> m_tables;
    QString m_lostAndFound;
    int m_lostAndFoundFields = 0;
    std::map<std::pair<QString, int>, std::unique_ptr<CRawStatement>> m_pageInserts;  // table, fields
    SRepairResult m_result;
};

bool CRepairRun::ReadSchema() {
    CRawStatement schema(Handle(m_source),
                         QStringLiteral("SELECT type, name, tbl_name, sql, rootpage FROM sqlite_master"));
    if (!schema)
        return false;
    for (;;) {
        const int rc = sqlite3_step(schema.get());
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW)
            return false;
        m_schema.push_back({ColumnText(schema.get(), 0), ColumnText(schema.get(), 1), ColumnText(schema.get(), 2),
                            ColumnText(schema.get(), 3), uint32_t(sqlite3_column_int64(schema.get(), 4))});
    }
}

// Whether the schema SQLite read is the whole schema: a schema table whose page was torn reads without
// error, its lost cells as rows of nothing.
bool CRepairRun::SchemaReadWhole() {
    if (!m_readerOpen)
        m_readerOpen = m_reader.Open(m_paths.Copy, m_form);
    if (!m_readerOpen)
        return true;
    m_reader.WalkTree(1);
    if (m_reader.HasTornRows(1) || m_reader.DamageOf(1) == ETreeDamage::Leaves)
        return false;
    return std::none_of(m_schema.begin(), m_schema.end(),
                        [](const SSchemaRow& row) { return row.Type.isEmpty() || row.Name.isEmpty(); });
}

// The schema table cannot be read: the schema is rebuilt from the pages and the program's known store
// schemas (mendora/SchemaRecovery.h). False when nothing of a schema is found.
bool CRepairRun::RebuildSchema() {
    m_schema.clear();
    if (!m_readerOpen)
        m_readerOpen = m_reader.Open(m_paths.Copy, m_form);
    if (!m_readerOpen)
        return false;
    m_reader.MarkFreelist();
    SRecoveredSchema recovered = RecoverSchema(m_reader, QFileInfo(m_paths.Source).fileName(), m_cancel);
    for (SRecoveredObject& object : recovered.Objects)
        m_schema.push_back({object.Type, object.Name, object.TableName, object.Sql, object.Root});
    m_schemaPages = std::move(recovered.SchemaPages);
    m_schemaRebuilt = true;
    return std::any_of(m_schema.begin(), m_schema.end(),
                       [](const SSchemaRow& row) { return row.Type == QLatin1String("table") && !row.Sql.isEmpty(); });
}

// Tables whose root the rebuilt schema does not know: a tree that no page points to and no schema row
// names is a table's when the rows of its leftmost leaf fit that table alone, and no other such tree's do.
void CRepairRun::FindLostRoots() {
    std::vector<STableCopy*> rootless;
    for (STableCopy& table : m_tables)
        if (table.Root == 0 && !table.WithoutRowid && !table.RowidName.isEmpty())
            rootless.push_back(&table);
    if (rootless.empty() || !m_readerOpen)
        return;
    std::set<uint32_t> named;
    for (const SSchemaRow& row : m_schema)
        named.insert(row.Root);
    std::map<STableCopy*, std::vector<uint32_t>> trees;
    for (const uint32_t page : m_reader.UnreferencedTablePages()) {
        if (named.count(page) != 0 || m_schemaPages.count(page) != 0 || m_reader.OwnerOf(page) != 0)
            continue;
        const uint32_t leaf = m_reader.FirstLeafBelow(page);
        if (leaf == 0)
            continue;
        if (STableCopy* table = TableOfPage(m_reader.LeafRows(leaf), rootless))
            trees[table].push_back(page);
    }
    for (auto& [table, roots] : trees) {
        // Freed leaf pages of deleted rows are trees no page points to too, of one page each: a table's one
        // interior page among such leaves is its root.
        if (roots.size() > 1) {
            std::vector<uint32_t> interior;
            for (const uint32_t root : roots)
                if (m_reader.IsTableInterior(root))
                    interior.push_back(root);
            if (interior.size() == 1 &&
                roots.size() - 1 == size_t(std::count_if(roots.begin(), roots.end(),
                                                         [&](uint32_t root) { return m_reader.IsTableLeaf(root); })))
                roots = interior;
        }
        if (roots.size() != 1)
            continue;
        table->Root = roots.front();
        m_reader.WalkTree(table->Root);
    }
}

// The settings of the new file from the damaged file's header, when SQLite cannot read the file's schema
// (its pragmas then fail): page size, encoding, vacuum mode and the numbers the program may keep there.
void CRepairRun::CopyHeaderSettings() {
    const int64_t vacuum = m_reader.HeaderField(52) == 0 ? 0 : (m_reader.HeaderField(64) != 0 ? 2 : 1);
    const int64_t settings[][2] = {{0, m_reader.PageSize()},
                                   {1, vacuum},
                                   {2, int32_t(m_reader.HeaderField(60))},
                                   {3, int32_t(m_reader.HeaderField(68))}};
    const char* names[] = {"page_size", "auto_vacuum", "user_version", "application_id"};
    for (const auto& setting : settings)
        m_target.Exec(QStringLiteral("PRAGMA main.%1 = %2").arg(QLatin1String(names[setting[0]])).arg(setting[1]));
    const char* encodings[] = {"UTF-8", "UTF-16le", "UTF-16be"};
    m_target.Exec(QStringLiteral("PRAGMA encoding = '%1'").arg(QLatin1String(encodings[m_reader.TextEncoding() - 1])));
}

// The settings that shape the new file as the old one: page size, text encoding, the numbers the
// program may keep in the header. Only integers and names from a fixed list reach the statements.
void CRepairRun::CopyFileSettings() {
    for (const char* pragma : {"page_size", "auto_vacuum", "user_version", "application_id"}) {
        CRawStatement read(Handle(m_source), QStringLiteral("PRAGMA main.%1").arg(QLatin1String(pragma)));
        if (read && sqlite3_step(read.get()) == SQLITE_ROW)
            m_target.Exec(QStringLiteral("PRAGMA main.%1 = %2")
                              .arg(QLatin1String(pragma))
                              .arg(sqlite3_column_int64(read.get(), 0)));
    }
    CRawStatement encoding(Handle(m_source), QStringLiteral("PRAGMA main.encoding"));
    if (encoding && sqlite3_step(encoding.get()) == SQLITE_ROW) {
        const QString name = ColumnText(encoding.get(), 0);
        for (const char* known : {"UTF-8", "UTF-16le", "UTF-16be"})
            if (name == QLatin1String(known))
                m_target.Exec(QStringLiteral("PRAGMA encoding = '%1'").arg(QLatin1String(known)));
    }
}

void CRepairRun::MakeTables() {
    m_target.BeginTransaction();
    for (const SSchemaRow& row : m_schema) {
        if (row.Type != QLatin1String("table") || IsInternalName(row.Name) || row.Sql.isEmpty())
            continue;
        if (!ReplayCreate(Handle(m_target), row)) {
            m_result.SchemaLosses << row.Name;
            continue;
        }
        STableCopy table;
        table.Name = row.Name;
        table.Root = row.Root;
        CRawStatement info(Handle(m_target), QStringLiteral("PRAGMA main.table_info(%1)").arg(QuoteName(row.Name)));
        int pkColumns = 0;
        int pkIndex = -1;
        bool pkInteger = false;
        while (info && sqlite3_step(info.get()) == SQLITE_ROW) {
            table.Columns << ColumnText(info.get(), 1);
            table.Types << ColumnText(info.get(), 2);
            const QString type = table.Types.back().toUpper();
            table.TextOnly.push_back(!type.contains(QLatin1String("INT")) &&
                                     (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
                                      type.contains(QLatin1String("TEXT"))));
            if (sqlite3_column_int(info.get(), 5) > 0) {
                ++pkColumns;
                pkIndex = int(table.Columns.size()) - 1;
                pkInteger = ColumnText(info.get(), 2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            }
        }
        CRawStatement list(Handle(m_target),
                           QStringLiteral("SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = ?"));
        const QByteArray name = row.Name.toUtf8();
        sqlite3_bind_text(list.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        table.WithoutRowid = list && sqlite3_step(list.get()) == SQLITE_ROW && sqlite3_column_int(list.get(), 0) != 0;
        if (!table.WithoutRowid && pkColumns == 1 && pkInteger)
            table.IpkColumn = pkIndex;
        for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
            const bool hidden = std::any_of(table.Columns.begin(), table.Columns.end(), [&](const QString& column) {
                return column.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
            });
            if (!hidden) {
                table.RowidName = QLatin1String(candidate);
                break;
            }
        }
        m_tables.push_back(std::move(table));
    }
    m_target.CommitTransaction();
}

QString ColumnList(const QStringList& columns, int count, int skip) {
    QStringList quoted;
    for (int i = 0; i < count; ++i)
        if (i != skip)
            quoted << QuoteName(columns[i]);
    return quoted.join(QStringLiteral(", "));
}

ECopyEnd CRepairRun::CopyRowsWithoutRowid(STableCopy& table) {
    const QString columns = ColumnList(table.Columns, int(table.Columns.size()), -1);
    CRawStatement select(Handle(m_source),
                         QStringLiteral("SELECT %1 FROM main.%2").arg(columns, QuoteName(table.Name)));
    CRawStatement insert(Handle(m_target), QStringLiteral("INSERT INTO main.%1(%2) VALUES(%3)")
                                               .arg(QuoteName(table.Name), columns,
                                                    QStringList(table.Columns.size(), QStringLiteral("?")).join(u',')));
    if (!select || !insert) {
        table.CutOff = true;
        RowFailed();
        return ECopyEnd::Done;
    }
    for (;;) {
        if (m_cancel.load())
            return ECopyEnd::Cancelled;
        const int rc = sqlite3_step(select.get());
        if (rc == SQLITE_DONE)
            return ECopyEnd::Done;
        if (rc != SQLITE_ROW) {
            m_damageReadPast = true;
            // Without a rowid there is no place to go on from: the rest of the table is lost.
            table.CutOff = true;
            RowFailed();
            return ECopyEnd::Done;
        }
        for (int i = 0; i < table.Columns.size(); ++i)
            sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(select.get(), i));
        const bool written = sqlite3_step(insert.get()) == SQLITE_DONE;
        sqlite3_reset(insert.get());
        sqlite3_clear_bindings(insert.get());
        if (written) {
            ++table.Copied;
            RowCopied();
        } else {
            ++table.Failed;
            RowFailed();
        }
    }
}

// Reads the table by rowid from the first one up. A read that fails passes over the next rowid and
// queries again from the one after; after kFailureLimit failures in a row, failing queries included,
// the table's copy ends.
ECopyEnd CRepairRun::CopyRows(STableCopy& table) {
    if (table.WithoutRowid || table.RowidName.isEmpty())
        return CopyRowsWithoutRowid(table);
    const int count = int(table.Columns.size());
    const QString columns = ColumnList(table.Columns, count, -1);
    CRawStatement select(Handle(m_source), QStringLiteral("SELECT %1, %2 FROM main.%3 WHERE %1 >= ?1 ORDER BY %1")
                                               .arg(table.RowidName, columns, QuoteName(table.Name)));
    CRawStatement insert(Handle(m_target), QStringLiteral("INSERT INTO main.%1(%2, %3) VALUES(?%4)")
                                               .arg(QuoteName(table.Name), table.RowidName, columns,
                                                    QString(QStringLiteral(", ?")).repeated(count)));
    if (!insert)
        return ECopyEnd::WriteFailed;
    sqlite3_int64 next = std::numeric_limits<sqlite3_int64>::min();
    bool requery = true;
    int64_t failuresInRow = 0;
    for (;;) {
        if (m_cancel.load())
            return ECopyEnd::Cancelled;
        if (failuresInRow >= CRepairJob::kFailureLimit) {
            table.CutOff = true;
            return ECopyEnd::Done;
        }
        int rc = SQLITE_ERROR;
        if (requery) {
            if (select) {
                sqlite3_reset(select.get());
                sqlite3_bind_int64(select.get(), 1, next);
                rc = sqlite3_step(select.get());
            }
            requery = false;
        } else {
            rc = sqlite3_step(select.get());
        }
        if (rc == SQLITE_DONE)
            return ECopyEnd::Done;
        if (rc != SQLITE_ROW) {
            m_damageReadPast = true;
            ++table.Failed;
            ++failuresInRow;
            RowFailed();
            if (next == std::numeric_limits<sqlite3_int64>::max())
                return ECopyEnd::Done;
            ++next;
            requery = true;
            continue;
        }
        const sqlite3_int64 rowid = sqlite3_column_int64(select.get(), 0);
        // A row SQLite reads is copied as it is, unless it sits where a torn page's zeros replaced it, or
        // a page of its overflow chain is gone: SQLite would give the lost bytes as zeros, a text of NULs
        // or a number 0 that an upload would send as the seller's. Such a row is left out and counted lost.
        const bool incomplete = m_reader.IsIncompleteRow(table.Root, rowid);
        // A row on a leaf the tree bounds to other rowids is not the tree's: the page scan decides where
        // it goes.
        const bool outOfPlace = m_reader.IsOutOfPlaceRow(table.Root, rowid);
        bool changed = false;
        for (int i = 0; i < count && !changed; ++i) {
            const int type = sqlite3_column_type(select.get(), i + 1);
            changed = table.TextOnly[size_t(i)] && (type == SQLITE_INTEGER || type == SQLITE_FLOAT);
        }
        m_changedRows += changed ? 1 : 0;
        if (incomplete || outOfPlace || changed || m_reader.IsTornRow(table.Root, rowid)) {
            table.Incomplete += incomplete ? 1 : 0;
            ++table.Failed;
            failuresInRow += outOfPlace ? 0 : 1;
            RowFailed();
            if (rowid == std::numeric_limits<sqlite3_int64>::max())
                return ECopyEnd::Done;
            next = rowid + 1;
            continue;
        }
        for (int i = 0; i <= count; ++i)
            sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(select.get(), i));
        const bool written = sqlite3_step(insert.get()) == SQLITE_DONE;
        sqlite3_reset(insert.get());
        sqlite3_clear_bindings(insert.get());
        if (written) {
            ++table.Copied;
            failuresInRow = 0;
            RowCopied();
        } else {
            ++table.Failed;
            ++failuresInRow;
            RowFailed();
        }
        ReportTablePages(table, table.Copied + table.Failed);
        if (rowid == std::numeric_limits<sqlite3_int64>::max())
            return ECopyEnd::Done;
        next = rowid + 1;
    }
}

// The AUTOINCREMENT counters: the new file made sqlite_sequence with its first such table.
void CRepairRun::CopySequence() {
    CRawStatement read(Handle(m_source), QStringLiteral("SELECT name, seq FROM main.sqlite_sequence"));
    CRawStatement write(Handle(m_target), QStringLiteral("INSERT INTO main.sqlite_sequence(name, seq) VALUES(?, ?)"));
    if (!read || !write)
        return;
    // The copied rows have set counters of their own, up to the highest rowid that came back; the old
    // file's counters also remember rowids given out and deleted since, which must not be given again.
    m_target.Exec(QStringLiteral("DELETE FROM main.sqlite_sequence"));
    while (sqlite3_step(read.get()) == SQLITE_ROW) {
        sqlite3_bind_value(write.get(), 1, sqlite3_column_value(read.get(), 0));
        sqlite3_bind_value(write.get(), 2, sqlite3_column_value(read.get(), 1));
        sqlite3_step(write.get());
        sqlite3_reset(write.get());
    }
}

void BindPageValue(sqlite3_stmt* statement, int index, const SPageValue& value, int textEncoding) {
    switch (value.Type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(statement, index, value.Integer);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(statement, index, value.Real);
        break;
    case SQLITE_TEXT:
        if (textEncoding == 1) {
            sqlite3_bind_text(statement, index, value.Bytes.constData(), int(value.Bytes.size()), SQLITE_TRANSIENT);
        } else {
            // UTF-16 in the file's byte order, bound in this machine's: the new file has the same encoding, so
            // the stored bytes come back unchanged.
            QByteArray units = value.Bytes;
            const bool bigEndianFile = textEncoding == 3;
            if (bigEndianFile != (QSysInfo::ByteOrder == QSysInfo::BigEndian))
                for (qsizetype i = 0; i + 1 < units.size(); i += 2)
                    std::swap(units[i], units[i + 1]);
            sqlite3_bind_text16(statement, index, units.constData(), int(units.size()), SQLITE_TRANSIENT);
        }
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(statement, index, value.Bytes.constData(), int(value.Bytes.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(statement, index);
    }
}

// A row read from a page into its table; a rowid that is there already is left as it is. The statement of
// each table and field count is compiled once: a page scan inserts every row of a file whose schema is gone.
bool CRepairRun::InsertPageRow(const STableCopy& table, const SPageRow& row) {
    const int fields = int(row.Values.size());
    const int skip = table.IpkColumn < fields ? table.IpkColumn : -1;
    std::unique_ptr<CRawStatement>& cached = m_pageInserts[{table.Name, fields}];
    if (!cached)
        cached = std::make_unique<CRawStatement>(
            Handle(m_target), QStringLiteral("INSERT OR IGNORE INTO main.%1(%2%3%4) VALUES(?%5)")
                                  .arg(QuoteName(table.Name), table.RowidName,
                                       fields - (skip >= 0 ? 1 : 0) > 0 ? QStringLiteral(", ") : QString(),
                                       ColumnList(table.Columns, fields, skip),
                                       QString(QStringLiteral(", ?")).repeated(fields - (skip >= 0 ? 1 : 0))));
    sqlite3_stmt* insert = cached->get();
    if (insert == nullptr)
        return false;
    sqlite3_bind_int64(insert, 1, row.Rowid);
    int index = 2;
    for (int i = 0; i < fields; ++i)
        if (i != skip)
            BindPageValue(insert, index++, row.Values[size_t(i)], m_reader.TextEncoding());
    const bool inserted = sqlite3_step(insert) == SQLITE_DONE && sqlite3_changes(Handle(m_target)) > 0;
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    return inserted;
}

// Whether the new file's table holds a row of that rowid.
bool CRepairRun::HoldsRowid(const STableCopy& table, int64_t rowid) const {
    CRawStatement find(
        Handle(m_target),
        QStringLiteral("SELECT 1 FROM main.%1 WHERE %2 = ?").arg(QuoteName(table.Name), table.RowidName));
    sqlite3_bind_int64(find.get(), 1, rowid);
    return find && sqlite3_step(find.get()) == SQLITE_ROW;
}

// Rows whose table nothing tells: a table of their own, with the page they came from, their rowid and
// their values as stored.
bool CRepairRun::InsertLostAndFound(const SPageRow& row) {
    if (m_lostAndFound.isEmpty()) {
        m_lostAndFound = QStringLiteral("lost_and_found");
        for (int n = 0;
             std::any_of(m_schema.begin(), m_schema.end(),
                         [&](const SSchemaRow& s) { return s.Name.compare(m_lostAndFound, Qt::CaseInsensitive) == 0; });
             ++n)
            m_lostAndFound = QStringLiteral("lost_and_found_%1").arg(n);
        m_target.Exec(
            QStringLiteral("CREATE TABLE main.%1(page INTEGER, id INTEGER, nfield INTEGER)").arg(m_lostAndFound));
    }
    const int fields = int(row.Values.size());
    for (; m_lostAndFoundFields < fields; ++m_lostAndFoundFields)
        m_target.Exec(
            QStringLiteral("ALTER TABLE main.%1 ADD COLUMN c%2").arg(m_lostAndFound).arg(m_lostAndFoundFields));
    QString columns;
    for (int i = 0; i < fields; ++i)
        columns += QStringLiteral(", c%1").arg(i);
    CRawStatement insert(Handle(m_target),
                         QStringLiteral("INSERT INTO main.%1(page, id, nfield%2) VALUES(?, ?, ?%3)")
                             .arg(m_lostAndFound, columns, QString(QStringLiteral(", ?")).repeated(fields)));
    if (!insert)
        return false;
    sqlite3_bind_int64(insert.get(), 1, row.Page);
    sqlite3_bind_int64(insert.get(), 2, row.Rowid);
    sqlite3_bind_int64(insert.get(), 3, fields);
    for (int i = 0; i < fields; ++i)
        BindPageValue(insert.get(), 4 + i, row.Values[size_t(i)], m_reader.TextEncoding());
    return sqlite3_step(insert.get()) == SQLITE_DONE;
}

// The rows of table leaf pages that the copy by rowid may have missed: those of every table whose copy
// met a failure, and those of pages no tree leads to any more. A page that a tree reaches gives its rows
// to that table; an unreached one to the one table whose column count is its rows' field count, else to
// the lost-and-found table.
// Which page belongs to which tree, and which rows torn pages hold, before any row is copied.
void CRepairRun::WalkPages() {
    if (!m_readerOpen)
        m_readerOpen = m_reader.Open(m_paths.Copy, m_form);
    if (!m_readerOpen)
        return;
    m_reader.WalkTree(1);
    for (const SSchemaRow& row : m_schema)
        if (row.Root > 1)
            m_reader.WalkTree(row.Root);
    m_reader.MarkFreelist();
    m_reader.ScanPages(m_recordedPages,
                       [this](uint32_t read) { m_progress.Advance(read, int64_t(m_reader.PageCount())); });
}

bool CRepairRun::ReadUnreachedRows() {
    if (!m_readerOpen)
        return true;
    CPageReader& reader = m_reader;
    std::map<uint32_t, STableCopy*> byRoot;
    std::vector<STableCopy*> candidates;
    for (STableCopy& table : m_tables) {
        if (table.WithoutRowid || table.RowidName.isEmpty())
            continue;
        candidates.push_back(&table);
        if (table.Root > 1)
            byRoot[table.Root] = &table;
    }
    std::map<uint32_t, bool> rootsOfAllTrees;
    for (const SSchemaRow& row : m_schema)
        rootsOfAllTrees[row.Root] = true;
    // The pages to read, with the table whose tree reaches each (null for a page no tree reaches); the
    // bar goes by them.
    std::vector<std::pair<uint32_t, STableCopy*>> pages;
    for (uint32_t page = 2; page <= reader.PageCount(); ++page) {
        const uint32_t owner = reader.OwnerOf(page);
        if (owner == CPageReader::kFreePage || m_schemaPages.count(page) != 0)
            continue;
        if (owner != 0) {
            const auto it = byRoot.find(owner);
            if (it == byRoot.end())
                continue;
            STableCopy& table = *it->second;
            if (table.Failed == 0 && !table.CutOff && table.Counted == table.Copied)
                continue;
            pages.emplace_back(page, &table);
        } else if (rootsOfAllTrees.count(page) == 0 && reader.IsTableLeaf(page)) {
            pages.emplace_back(page, nullptr);
        }
    }
    if (pages.empty())
        m_progress.Skip(ERepairStep::Pages);
    m_progress.Begin(ERepairStep::Pages);
    m_target.BeginTransaction();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (m_cancel.load()) {
            m_target.RollbackTransaction();
            return false;
        }
        m_progress.Advance(int64_t(i), int64_t(pages.size()));
        const auto [page, target] = pages[i];
        const uint32_t owner = reader.OwnerOf(page);
        const std::vector<SPageRow> rows = reader.LeafRows(page);
        STableCopy* into = target;
        if (into == nullptr) {
            // The one table of the page's shape, when its tree can hold the page.
            STableCopy* byShape = TableOfPage(rows, candidates);
            if (byShape != nullptr && !PlaceableTables(page, rows, {byShape}).empty())
                into = byShape;
        }
        // Rows of the page left out for a broken overflow chain; those of a table copied by rowid were
        // counted by its copy.
        if (into != nullptr && (owner == 0 || m_schemaRebuilt))
            into->Incomplete += reader.IncompleteCellsOn(page);
        for (const SPageRow& row : rows) {
            // A row on a leaf of the tree that the tree's keys do not lead to goes into the table only where
            // the tree lost the leaf of its rowid; one the table holds already is another copy of it.
            if (target != nullptr && reader.IsOutOfPlaceRow(owner, row.Rowid) &&
                !reader.InMissingRange(owner, row.Rowid, row.Rowid)) {
                if (!HoldsRowid(*target, row.Rowid) && InsertLostAndFound(row)) {
                    ++m_result.FromPages;
                    ++m_result.LostAndFound;
                    RowCopied();
                }
                continue;
            }
            if (into != nullptr && qsizetype(row.Values.size()) <= into->Columns.size()) {
                if (HoldsNumberAsText(*into, row)) {
                    ++m_changedRows;
                    continue;
                }
                if (InsertPageRow(*into, row)) {
                    ++into->Copied;
                    ++m_result.FromPages;
                    RowCopied();
                }
            } else if (target == nullptr && InsertLostAndFound(row)) {
                ++m_result.FromPages;
                ++m_result.LostAndFound;
                RowCopied();
            }
        }
    }
    m_target.CommitTransaction();
    return true;
}

// The tables a page no tree leads to can belong to: those whose tree misses the range of rowids its rows
// hold (below a page that could not be read, or the whole tree where its root is gone or unknown), and
// those whose walk reached it below keys that bound its rows (a page two trees reach). A page that fits no
// such table is no live tree's: freed pages of deleted rows look the same when the free list cannot be
// read, and their rows must not come back as the seller's.
std::vector<STableCopy*> CRepairRun::PlaceableTables(uint32_t page, const std::vector<SPageRow>& rows,
                                                     const std::vector<STableCopy*>& candidates) const {
    std::vector<STableCopy*> placeable;
    if (rows.empty())
        return placeable;
    const auto [lowest, highest] = std::minmax_element(
        rows.begin(), rows.end(), [](const SPageRow& a, const SPageRow& b) { return a.Rowid < b.Rowid; });
    for (STableCopy* table : candidates)
        if ((table->Root == 0 && m_schemaRebuilt) ||
            m_reader.InMissingRange(table->Root, lowest->Rowid, highest->Rowid) ||
            m_reader.ReachedWithin(page, table->Root, lowest->Rowid, highest->Rowid))
            placeable.push_back(table);
    return placeable;
}

// The one table a page no tree leads to belongs to, by the shape of its rows (all rows of a leaf page are
// one table's): the table whose column count is the rows' field count, or among several such tables the
// one whose declared types every value fits. Null when none or more than one fit.
STableCopy* CRepairRun::TableOfPage(const std::vector<SPageRow>& rows,
                                    const std::vector<STableCopy*>& candidates) const {
    if (rows.empty())
        return nullptr;
    std::vector<STableCopy*> sized;
    for (STableCopy* table : candidates)
        if (std::all_of(rows.begin(), rows.end(),
                        [table](const SPageRow& row) { return qsizetype(row.Values.size()) == table->Columns.size(); }))
            sized.push_back(table);
    if (sized.size() <= 1)
        return sized.empty() ? nullptr : sized.front();
    STableCopy* fitting = nullptr;
    for (STableCopy* table : sized) {
        const bool fits = std::all_of(rows.begin(), rows.end(), [table](const SPageRow& row) {
            for (size_t i = 0; i < row.Values.size(); ++i)
                if (!ValueFitsDeclaredType(row.Values[i], table->Types[qsizetype(i)]))
                    return false;
            return true;
        });
        if (!fits)
            continue;
        if (fitting != nullptr)
            return nullptr;  // two tables fit: nothing tells which
        fitting = table;
    }
    return fitting;
}

// A table is named only where rows are known or likely to be missing. When its b-tree could not be
// counted, the walk of its pages still tells whether rows can be missing: a tree that lost only interior
// pages keeps every row on leaves, all of which the page scan read.
void CRepairRun::ListLosses() {
    for (const STableCopy& table : m_tables) {
        // A table of the known schema whose root the file no longer names and none of whose rows was found:
        // nothing tells that it held any.
        if (m_schemaRebuilt && table.Root == 0 && table.Copied == 0)
            continue;
        STableLoss loss{table.Name, table.Counted, table.Copied, -1, table.CutOff && !m_readerOpen, table.Incomplete};
        // Rows left out for a broken overflow chain are lost, whatever the tree's walk met.
        const bool leftOut = table.Incomplete > 0;
        if (table.Counted >= 0) {
            loss.Lost = std::max<int64_t>(0, table.Counted - table.Copied);
            if (loss.Lost == 0)
                continue;
        } else if (m_readerOpen && m_reader.IsTableTree(table.Root) && !m_reader.HasTornRows(table.Root) &&
                   m_reader.DamageOf(table.Root) != ETreeDamage::Leaves) {
            if (m_reader.DamageOf(table.Root) == ETreeDamage::InteriorOnly) {
                // Its leaves below the lost interior pages were read by the page scan, unless pages that
                // no walk met are gone too: then those could have been its leaves, and it is named.
                if (m_reader.UnexplainedLostPages() == 0 && !leftOut)
                    continue;
            } else {
                // A sound tree SQLite could not count: its rows are the cells of its leaves.
                loss.Before = m_reader.LeafCells(table.Root);
                loss.Lost = std::max<int64_t>(0, loss.Before - table.Copied);
                if (loss.Lost == 0 && !leftOut)
                    continue;
            }
        }
        // What the table's own tree held is not known: its indexes whose trees are sound hold one entry per
        // row. A table whose root page is gone is named only when nothing tells that it held no row.
        if (loss.Before < 0 && !leftOut) {
            const int64_t indexed = RowsByIndexes(table);
            if (indexed >= 0) {
                loss.Before = indexed;
                loss.Lost = std::max<int64_t>(0, indexed - table.Copied);
                if (loss.Lost == 0)
                    continue;
            }
        }
        m_result.Losses.push_back(loss);
    }
}

// The rows the table held by the entries of its indexes whose walks met no damage: -1 when it has no such
// index, or when two of them disagree. A partial index holds only some rows and tells nothing.
int64_t CRepairRun::RowsByIndexes(const STableCopy& table) const {
    if (!m_readerOpen)
        return -1;
    int64_t rows = -1;
    for (const SSchemaRow& row : m_schema) {
        if (row.Type != QLatin1String("index") || row.Root <= 1 ||
            row.TableName.compare(table.Name, Qt::CaseInsensitive) != 0 ||
            row.Sql.contains(QLatin1String("WHERE"), Qt::CaseInsensitive) || m_reader.IsTableTree(row.Root) ||
            m_reader.DamageOf(row.Root) != ETreeDamage::None)
            continue;
        const int64_t entries = m_reader.IndexEntries(row.Root);
        if (entries < 0 || (rows >= 0 && entries != rows))
            return -1;
        rows = entries;
    }
    return rows;
}

void CRepairRun::MakeLaterObjects() {
    // The bar goes by the rows each object is made over: an index sorts its table's, a view or a trigger
    // takes no time.
    std::vector<std::pair<const SSchemaRow*, int64_t>> objects;
    int64_t work = 0;
    for (const char* type : {"index", "view", "trigger"}) {
        for (const SSchemaRow& row : m_schema) {
            if (row.Type != QLatin1String(type) || IsInternalName(row.Name) || row.Sql.isEmpty())
                continue;
            int64_t rows = 1;
            for (const STableCopy& table : m_tables)
                if (row.Type == QLatin1String("index") && table.Name.compare(row.TableName, Qt::CaseInsensitive) == 0)
                    rows += table.Copied;
            objects.emplace_back(&row, rows);
            work += rows;
        }
    }
    if (objects.empty())
        m_progress.Skip(ERepairStep::Objects);
    m_progress.Begin(ERepairStep::Objects);
    int64_t done = 0;
    for (const auto& [row, rows] : objects) {
        if (!ReplayCreate(Handle(m_target), *row))
            m_result.SchemaLosses << row->Name;
        done += rows;
        m_progress.Advance(done, work);
    }
}

SRepairResult CRepairRun::Run() {
    const QFileInfo source(m_paths.Source);
    if (!source.isFile() || source.size() == 0)
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    if (IsLockFileHeld(MemberLockFileIn(source.absolutePath())))
        return End(ERepairOutcome::Failed, Text(kMainProgramRunningText));
    // The space the whole repair needs is asked for first: a repair that fills the disk half-way would
    // only fail later.
    const QString folder = source.absolutePath();
    const qint64 needed = RepairSpaceNeeded(m_paths.Source);
    if (IsDiskFull(folder, needed))
        return End(ERepairOutcome::Failed, DiskFullMessage(needed, FreeSpaceIn(folder)));
    // The private copy: a hot journal beside the original is rolled back into the copy, never into the
    // original, and no lock of the repair touches the original.
    const auto copyFailed = [&] {
        return End(ERepairOutcome::Failed, IsDiskFull(folder, needed) ? DiskFullMessage(needed, FreeSpaceIn(folder))
                                                                      : Text(kFolderNotWritableText));
    };
    m_progress.Begin(ERepairStep::Copy);
    const qint64 sourceSize = source.size();
    if (!CopyFileReporting(m_paths.Source, m_paths.Copy,
                           [this, sourceSize](qint64 copied) { m_progress.Advance(copied, sourceSize); }))
        return copyFailed();
    m_form = DetectDbFileForm(m_paths.Copy);
    // A hot journal is rolled back only when it is this file's: another file's page images would replace
    // sound pages. One that is not stays beside the file, and goes with the backup unapplied.
    const QString journal = JournalOf(m_paths.Source);
    if (QFileInfo::exists(journal)) {
        const EJournalFit fit = HotJournalFit(m_paths.Copy, m_form, journal, &m_result.JournalTorn);
        if (fit == EJournalFit::Foreign) {
            m_result.JournalTorn = false;
            m_result.JournalSetAside = true;
        } else {
            if (!QFile::copy(journal, JournalOf(m_paths.Copy)))
                return copyFailed();
            QFile::setPermissions(JournalOf(m_paths.Copy), QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    if (m_form == EDbFileForm::Unknown) {
        // No header of either form: the first page is gone. The pages after it still tell the form and
        // the page size; the schema is then rebuilt from the pages.
        m_form = RebuildLostHeader(m_paths.Copy);
        m_headerRebuilt = m_form != EDbFileForm::Unknown;
    } else {
        m_recordedPages = RecordedPageCount(m_paths.Copy, m_form);
    }
    if (m_form == EDbFileForm::Unknown || !MendDbHeader(m_paths.Copy, m_form))
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    // The schema is read, or rebuilt from the pages, and the trees are walked and every page read once.
    m_progress.Begin(ERepairStep::Scan);
    // A schema SQLite cannot read can keep the file from opening at all: the pages are read then.
    bool sourceOpen = true;
    try {
        m_source = OpenRepairDatabase(m_paths.Copy, m_form, ERepairOpen::Damaged);
    } catch (const CXException&) {
        sourceOpen = false;
    }
    try {
        m_target = OpenRepairDatabase(m_paths.Temp, m_form);
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    }
    if (!(sourceOpen && !m_headerRebuilt && ReadSchema() && SchemaReadWhole()) && !RebuildSchema()) {
        if (m_cancel.load())
            return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
        return End(ERepairOutcome::Failed, Text(sourceOpen ? kSchemaDamagedText : kUnrecognisedFileText));
    }
    m_result.SchemaRebuilt = m_schemaRebuilt;
    WalkPages();
    try {
        if (m_schemaRebuilt)
            CopyHeaderSettings();
        else
            CopyFileSettings();
        MakeTables();
        if (m_schemaRebuilt)
            FindLostRoots();
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    }
    bool counted = !m_schemaRebuilt;
    int64_t total = 0;
    // Without a readable schema SQLite reads no table: the rows come from the pages alone.
    if (m_schemaRebuilt) {
        m_progress.Skip(ERepairStep::Count);
        m_progress.Skip(ERepairStep::Rows);
    }
    m_progress.Begin(ERepairStep::Count);
    for (STableCopy& table : m_tables) {
        if (m_schemaRebuilt)
            break;
        m_progress.Advance(&table - m_tables.data(), int64_t(m_tables.size()));
        // Counted on the table's own b-tree: an index may be damaged where the table is not.
        CRawStatement count(Handle(m_source),
                            QStringLiteral("SELECT COUNT(*) FROM main.%1 NOT INDEXED").arg(QuoteName(table.Name)));
        if (count && sqlite3_step(count.get()) == SQLITE_ROW) {
            table.Counted = sqlite3_column_int64(count.get(), 0);
            total += table.Counted;
        }
        // SQLite counts the tree as it reads now: a leaf written over by another's bytes counts that one's
        // rows, and its own are gone. What a tree whose leaves the walk found damaged held is not known.
        if (table.Counted >= 0 && m_readerOpen && m_reader.DamageOf(table.Root) == ETreeDamage::Leaves) {
            total -= table.Counted;
            table.Counted = -1;
        }
        if (table.Counted < 0) {
            counted = false;
            m_damageReadPast = true;
        }
    }
    // The copies by rowid go by the pages of the tables' trees, which are known whether or not the rows
    // could be counted.
    for (const STableCopy& table : m_tables)
        m_pagesToCopy += m_schemaRebuilt ? 0 : m_reader.TreePages(table.Root);
    if (m_callbacks.Totals)
        m_callbacks.Totals(counted, total);
    if (m_cancel.load())
        return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
    try {
        m_progress.Begin(ERepairStep::Rows);
        for (auto it = m_tables.rbegin(); it != m_tables.rend() && !m_schemaRebuilt; ++it) {
            m_target.BeginTransaction();
            const ECopyEnd end = CopyRows(*it);
            if (end == ECopyEnd::Cancelled) {
                m_target.RollbackTransaction();
                return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
            }
            if (end == ECopyEnd::WriteFailed)
                return End(ERepairOutcome::Failed, WriteFailedMessage());
            m_target.CommitTransaction();
            m_pagesCopied += m_reader.TreePages(it->Root);
            m_progress.Advance(m_pagesCopied, m_pagesToCopy);
        }
        if (!m_schemaRebuilt)
            CopySequence();
        if (!ReadUnreachedRows())
            return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
        MakeLaterObjects();
        m_progress.Finish();
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, WriteFailedMessage());
    }
    m_pageInserts.clear();
    try {
        if (m_source.IsOpen())
            m_source.Close();
        m_target.Close();
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    }
    // Everything is read: the private copy goes before the backup is written, so the two never take
    // space at once.
    m_reader.Close();
    QFile::remove(m_paths.Copy);
    QFile::remove(JournalOf(m_paths.Copy));
    ListLosses();
    // Lost pages and sectors explain SQLite's errors and their rows are left out; errors without such a
    // cause, or pages found changed, mean bytes were changed where nothing tells which rows hold them.
    m_result.MaybeChanged =
        m_result.JournalTorn || m_changedRows > 0 ||
        (m_readerOpen && (m_reader.GarbledPages() > 0 || (m_damageReadPast && !m_reader.FoundLostBytes())));
    if (m_cancel.load())
        return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
    if (SwapRepairedDatabase(m_paths, m_callbacks.AskRetry) != ESwapResult::Swapped) {
        const QString folder = QFileInfo(m_paths.Backup).absolutePath();
        const qint64 size = QFileInfo(m_paths.Source).size();
        return End(ERepairOutcome::Failed,
                   IsDiskFull(folder, size) ? DiskFullMessage(size, FreeSpaceIn(folder)) : Text(kSwapFailedText));
    }
    return End(ERepairOutcome::Done, RepairDoneMessage(m_result));
}

}  // namespace

CRepairJob::CRepairJob(const QString& source, SRepairCallbacks callbacks)
    : m_paths(RepairPathsFor(source)), m_callbacks(std::move(callbacks)) {}

SRepairResult CRepairJob::Run() {
    const std::lock_guard<std::mutex> jobLock(g_jobLock);
    const auto removeWorkFiles = [this] {
        const QString backupPart = BackupPartOf(m_paths);
        for (const QString& path : {m_paths.Copy, JournalOf(m_paths.Copy), m_paths.Temp, JournalOf(m_paths.Temp),
                                    backupPart, backupPart + QStringLiteral("-part")})
            QFile::remove(path);
    };
    // Leftovers of an earlier run that ended before it could clean up; the old file's own journal first
    // goes back beside it when that run stopped in the middle of its swap.
    removeWorkFiles();
    if (!RestoreInterruptedSwap(m_paths)) {
        SRepairResult failed;
        failed.Message = QString::fromUtf16(kSwapFailedText);
        return failed;
    }
    SRepairResult result;
    {
        CRepairRun run(m_paths, m_callbacks, m_cancel);
        result = run.Run();
    }
    removeWorkFiles();
    return result;
}

QString RepairDoneMessage(const SRepairResult& result) {
    QString message = QString::fromUtf16(kRepairDoneText);
    if (result.Losses.empty() && result.SchemaLosses.isEmpty() && result.LostAndFound == 0 && !result.SchemaRebuilt &&
        !result.JournalSetAside && !result.MaybeChanged)
        return message;
    if (result.MaybeChanged)
        message += result.JournalTorn
                       ? QStringLiteral(
                             "\n数据库文件旁的日志文件不完整，中断的写入未能全部撤销，部分数据可能已被改动，请核对。")
                       : QStringLiteral("\n读取时遇到损坏的数据，部分数据可能已被改动，请核对。");
    if (result.SchemaRebuilt)
        message += QStringLiteral("\n数据库的主表已损坏，表结构已按本程序的数据库结构重建。");
    if (result.JournalSetAside)
        message += QStringLiteral("\n数据库文件旁的日志文件无法确认属于该文件，未予应用，已与备份放在一起。");
    if (result.Losses.empty() && result.SchemaLosses.isEmpty() && result.LostAndFound == 0)
        return message;
    message += QStringLiteral("\n以下数据未能全部恢复：");
    for (const STableLoss& loss : result.Losses) {
        const QString name = SellerTableName(loss.Table);
        if (loss.Before >= 0)
            message += QStringLiteral("\n%1：原有 %2 条，已恢复 %3 条，丢失 %4 条")
                           .arg(name, QString::number(loss.Before), QString::number(loss.Recovered),
                                QString::number(loss.Lost));
        else
            message += QStringLiteral("\n%1：已恢复 %2 条，原有数量无法统计，可能有数据丢失")
                           .arg(name, QString::number(loss.Recovered));
        if (loss.Incomplete > 0)
            message += QStringLiteral("，其中 %1 条的部分内容所在的页已损坏，为免残缺的内容被上传，未予恢复")
                           .arg(loss.Incomplete);
        if (loss.CutOff)
            message += QStringLiteral("，连续读取失败过多，其后的数据未能读取");
    }
    for (const QString& name : result.SchemaLosses)
        message += QStringLiteral("\n%1 无法重建").arg(name);
    if (result.LostAndFound > 0)
        message += QStringLiteral(
                       "\n另有 %1 条数据所在的页不属于任何表（可能是已删除的数据），未放回原表，另存入表 "
                       "lost_and_found，不会被上传，请核对后自行决定")
                       .arg(result.LostAndFound);
    return message;
}
