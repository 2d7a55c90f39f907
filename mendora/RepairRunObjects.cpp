// The new file's settings and objects for a repair: the settings copied from the damaged file (or its
// header), its tables made before the rows and its indexes, views and triggers after them, each CREATE
// replayed alone (see RepairRun.h). Called by the repair worker.

#include "mendora/RepairRun.h"

namespace repairrun {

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

}  // namespace repairrun
