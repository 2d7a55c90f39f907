#include "mendora/RepairJob.h"

#include "common/MemberLockFile.h"
#include "common/XException.h"
#include "mendora/PageReader.h"
#include "mendora/RepairDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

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
    QString RowidName;   // a name of the rowid that no column hides; empty when all do
    int IpkColumn = -1;  // the column that is the rowid, -1 when none
    bool WithoutRowid = false;
    uint32_t Root = 0;
    int64_t Counted = -1;
    int64_t Copied = 0;
    int64_t Failed = 0;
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

// A stored text that holds a NUL character or is not valid in the file's encoding was not written by
// any program through SQLite: it is what a page whose second part never reached the disk reads as (its
// cells keep their sizes, their bytes are zeros). Such a row is counted as lost rather than copied.
bool IsSoundText(sqlite3_stmt* statement, int column, bool utf16) {
    if (utf16) {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
        const int units = sqlite3_column_bytes16(statement, column) / 2;
        for (int i = 0; i < units; ++i) {
            const char16_t unit = text[i];
            if (unit == 0)
                return false;
            if (QChar::isHighSurrogate(unit)) {
                if (i + 1 >= units || !QChar::isLowSurrogate(text[i + 1]))
                    return false;
                ++i;
            } else if (QChar::isLowSurrogate(unit)) {
                return false;
            }
        }
        return true;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    return std::memchr(text, 0, size_t(bytes)) == nullptr && QUtf8StringView(text, bytes).isValidUtf8();
}

bool IsSoundRow(sqlite3_stmt* statement, int first, int last, bool utf16) {
    for (int i = first; i <= last; ++i)
        if (sqlite3_column_type(statement, i) == SQLITE_TEXT && !IsSoundText(statement, i, utf16))
            return false;
    return true;
}

class CRepairRun {
public:
    CRepairRun(const SRepairPaths& paths, const SRepairCallbacks& callbacks, const std::atomic<bool>& cancel)
        : m_paths(paths), m_callbacks(callbacks), m_cancel(cancel) {}

    SRepairResult Run();

private:
    SRepairResult End(ERepairOutcome outcome, const QString& message) {
        m_result.Outcome = outcome;
        m_result.Message = message;
        return m_result;
    }
    bool ReadSchema();
    void CopyFileSettings();
    void MakeTables();
    ECopyEnd CopyRows(STableCopy& table);
    ECopyEnd CopyRowsWithoutRowid(STableCopy& table);
    void CopySequence();
    bool ReadUnreachedRows();
    void MakeLaterObjects();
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

    const SRepairPaths& m_paths;
    const SRepairCallbacks& m_callbacks;
    const std::atomic<bool>& m_cancel;
    EDbFileForm m_form = EDbFileForm::Unknown;
    bool m_utf16 = false;
    sqlite3xx::SQLite3Database m_source;
    sqlite3xx::SQLite3Database m_target;
    std::vector<SSchemaRow> m_schema;
    std::vector<STableCopy> m_tables;
    QString m_lostAndFound;
    int m_lostAndFoundFields = 0;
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
        m_utf16 = name.startsWith(QLatin1String("UTF-16"));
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
            // Without a rowid there is no place to go on from: the rest of the table is lost.
            table.CutOff = true;
            RowFailed();
            return ECopyEnd::Done;
        }
        if (!IsSoundRow(select.get(), 0, int(table.Columns.size()) - 1, m_utf16)) {
            ++table.Failed;
            RowFailed();
            continue;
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
        if (!IsSoundRow(select.get(), 1, count, m_utf16)) {
            ++table.Failed;
            ++failuresInRow;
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

void BindPageValue(sqlite3_stmt* statement, int index, const SPageValue& value) {
    switch (value.Type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(statement, index, value.Integer);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(statement, index, value.Real);
        break;
    case SQLITE_TEXT:
        sqlite3_bind_text(statement, index, value.Bytes.constData(), int(value.Bytes.size()), SQLITE_TRANSIENT);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(statement, index, value.Bytes.constData(), int(value.Bytes.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(statement, index);
    }
}

// A row read from a page into its table; a rowid that is there already is left as it is.
bool CRepairRun::InsertPageRow(const STableCopy& table, const SPageRow& row) {
    const int fields = int(row.Values.size());
    const int skip = table.IpkColumn < fields ? table.IpkColumn : -1;
    CRawStatement insert(Handle(m_target),
                         QStringLiteral("INSERT OR IGNORE INTO main.%1(%2%3%4) VALUES(?%5)")
                             .arg(QuoteName(table.Name), table.RowidName,
                                  fields - (skip >= 0 ? 1 : 0) > 0 ? QStringLiteral(", ") : QString(),
                                  ColumnList(table.Columns, fields, skip),
                                  QString(QStringLiteral(", ?")).repeated(fields - (skip >= 0 ? 1 : 0))));
    if (!insert)
        return false;
    sqlite3_bind_int64(insert.get(), 1, row.Rowid);
    int index = 2;
    for (int i = 0; i < fields; ++i)
        if (i != skip)
            BindPageValue(insert.get(), index++, row.Values[size_t(i)]);
    return sqlite3_step(insert.get()) == SQLITE_DONE && sqlite3_changes(Handle(m_target)) > 0;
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
        BindPageValue(insert.get(), 4 + i, row.Values[size_t(i)]);
    return sqlite3_step(insert.get()) == SQLITE_DONE;
}

// The rows of table leaf pages that the copy by rowid may have missed: those of every table whose copy
// met a failure, and those of pages no tree leads to any more. A page that a tree reaches gives its rows
// to that table; an unreached one to the one table whose column count is its rows' field count, else to
// the lost-and-found table.
bool CRepairRun::ReadUnreachedRows() {
    CPageReader reader;
    if (!reader.Open(m_paths.Copy, m_form))
        return true;
    reader.WalkTree(1);
    for (const SSchemaRow& row : m_schema)
        if (row.Root > 1)
            reader.WalkTree(row.Root);
    reader.MarkFreelist();
    std::map<uint32_t, STableCopy*> byRoot;
    for (STableCopy& table : m_tables)
        if (!table.WithoutRowid && !table.RowidName.isEmpty())
            byRoot[table.Root] = &table;
    std::map<uint32_t, bool> rootsOfAllTrees;
    for (const SSchemaRow& row : m_schema)
        rootsOfAllTrees[row.Root] = true;
    m_target.BeginTransaction();
    for (uint32_t page = 2; page <= reader.PageCount(); ++page) {
        if (m_cancel.load()) {
            m_target.RollbackTransaction();
            return false;
        }
        const uint32_t owner = reader.OwnerOf(page);
        if (owner == CPageReader::kFreePage)
            continue;
        STableCopy* target = nullptr;
        if (owner != 0) {
            const auto it = byRoot.find(owner);
            if (it == byRoot.end())
                continue;
            STableCopy& table = *it->second;
            if (table.Failed == 0 && !table.CutOff && table.Counted == table.Copied)
                continue;
            target = &table;
        } else if (rootsOfAllTrees.count(page) != 0 || !reader.IsTableLeaf(page)) {
            continue;
        }
        for (const SPageRow& row : reader.LeafRows(page)) {
            STableCopy* into = target;
            if (into == nullptr) {
                for (const auto& [root, candidate] : byRoot) {
                    if (candidate->Columns.size() != qsizetype(row.Values.size()))
                        continue;
                    if (into != nullptr) {
                        into = nullptr;  // two tables fit: nothing tells which
                        break;
                    }
                    into = candidate;
                }
            }
            if (into != nullptr && qsizetype(row.Values.size()) <= into->Columns.size()) {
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

void CRepairRun::MakeLaterObjects() {
    for (const char* type : {"index", "view", "trigger"}) {
        for (const SSchemaRow& row : m_schema) {
            if (row.Type != QLatin1String(type) || IsInternalName(row.Name) || row.Sql.isEmpty())
                continue;
            if (!ReplayCreate(Handle(m_target), row))
                m_result.SchemaLosses << row.Name;
        }
    }
}

SRepairResult CRepairRun::Run() {
    const QFileInfo source(m_paths.Source);
    if (!source.isFile() || source.size() == 0)
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    if (IsLockFileHeld(MemberLockFileIn(source.absolutePath())))
        return End(ERepairOutcome::Failed, Text(kMainProgramRunningText));
    // The private copy: a hot journal beside the original is rolled back into the copy, never into the
    // original, and no lock of the repair touches the original.
    if (!QFile::copy(m_paths.Source, m_paths.Copy) ||
        !QFile::setPermissions(m_paths.Copy, QFile::ReadOwner | QFile::WriteOwner))
        return End(ERepairOutcome::Failed, Text(kFolderNotWritableText));
    const QString journal = JournalOf(m_paths.Source);
    if (QFileInfo::exists(journal) && !QFile::copy(journal, JournalOf(m_paths.Copy)))
        return End(ERepairOutcome::Failed, Text(kFolderNotWritableText));
    QFile::setPermissions(JournalOf(m_paths.Copy), QFile::ReadOwner | QFile::WriteOwner);
    m_form = DetectDbFileForm(m_paths.Copy);
    if (m_form == EDbFileForm::Unknown || !MendDbHeader(m_paths.Copy, m_form))
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    try {
        m_source = OpenRepairDatabase(m_paths.Copy, m_form, ERepairOpen::Damaged);
        m_target = OpenRepairDatabase(m_paths.Temp, m_form);
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    }
    if (!ReadSchema())
        return End(ERepairOutcome::Failed, Text(kSchemaDamagedText));
    try {
        CopyFileSettings();
        MakeTables();
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    }
    bool counted = true;
    int64_t total = 0;
    for (STableCopy& table : m_tables) {
        CRawStatement count(Handle(m_source),
                            QStringLiteral("SELECT COUNT(*) FROM main.%1").arg(QuoteName(table.Name)));
        if (count && sqlite3_step(count.get()) == SQLITE_ROW) {
            table.Counted = sqlite3_column_int64(count.get(), 0);
            total += table.Counted;
        } else {
            counted = false;
        }
    }
    if (m_callbacks.Totals)
        m_callbacks.Totals(counted, total);
    if (m_cancel.load())
        return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
    try {
        for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it) {
            m_target.BeginTransaction();
            const ECopyEnd end = CopyRows(*it);
            if (end == ECopyEnd::Cancelled) {
                m_target.RollbackTransaction();
                return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
            }
            if (end == ECopyEnd::WriteFailed)
                return End(ERepairOutcome::Failed, Text(kWriteFailedText));
            m_target.CommitTransaction();
        }
        CopySequence();
        if (!ReadUnreachedRows())
            return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
        MakeLaterObjects();
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, Text(kWriteFailedText));
    }
    try {
        m_source.Close();
        m_target.Close();
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    }
    for (const STableCopy& table : m_tables) {
        const int64_t lost = table.Counted >= 0 ? std::max<int64_t>(0, table.Counted - table.Copied) : -1;
        if (lost != 0 || table.CutOff)
            m_result.Losses.push_back({table.Name, lost, table.CutOff});
    }
    if (m_cancel.load())
        return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
    if (SwapRepairedDatabase(m_paths, m_callbacks.AskRetry) != ESwapResult::Swapped)
        return End(ERepairOutcome::Failed, Text(kSwapFailedText));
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
    // Leftovers of an earlier run that ended before it could clean up.
    removeWorkFiles();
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
    if (result.Losses.empty() && result.SchemaLosses.isEmpty() && result.LostAndFound == 0)
        return message;
    message += QStringLiteral("\n以下数据未能全部恢复：");
    for (const STableLoss& loss : result.Losses) {
        if (loss.Lost >= 0)
            message += QStringLiteral("\n表 %1：丢失 %2 条数据").arg(loss.Table, QString::number(loss.Lost));
        else
            message += QStringLiteral("\n表 %1：部分数据丢失（数量无法统计）").arg(loss.Table);
        if (loss.CutOff)
            message += QStringLiteral("，连续读取失败过多，其后的数据未能读取");
    }
    for (const QString& name : result.SchemaLosses)
        message += QStringLiteral("\n%1 无法重建").arg(name);
    if (result.LostAndFound > 0)
        message += QStringLiteral("\n另有 %1 条无法确定所属表的数据存入表 lost_and_found").arg(result.LostAndFound);
    return message;
}
