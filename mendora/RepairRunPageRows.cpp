// The writes of rows read from pages in a repair: a row into its table with its values bound as stored,
// or into the lost-and-found table when nothing tells its table (see RepairRun.h). Called by the repair
// worker.

#include "mendora/RepairRun.h"

#include <QSysInfo>

namespace repairrun {

namespace {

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

}  // namespace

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
        m_result.LostAndFoundTable = m_lostAndFound;
    }
    const int fields = int(row.Values.size());
    for (; m_lostAndFoundFields < fields; ++m_lostAndFoundFields)
        m_target.Exec(
            QStringLiteral("ALTER TABLE main.%1 ADD COLUMN c%2").arg(m_lostAndFound).arg(m_lostAndFoundFields));
    // One statement for each field count, compiled once: a damage can send thousands of rows here.
    std::unique_ptr<CRawStatement>& cached = m_lostAndFoundInserts[fields];
    if (!cached) {
        QString columns;
        for (int i = 0; i < fields; ++i)
            columns += QStringLiteral(", c%1").arg(i);
        cached = std::make_unique<CRawStatement>(
            Handle(m_target), QStringLiteral("INSERT INTO main.%1(page, id, nfield%2) VALUES(?, ?, ?%3)")
                                  .arg(m_lostAndFound, columns, QString(QStringLiteral(", ?")).repeated(fields)));
    }
    sqlite3_stmt* insert = cached->get();
    if (insert == nullptr)
        return false;
    sqlite3_bind_int64(insert, 1, row.Page);
    sqlite3_bind_int64(insert, 2, row.Rowid);
    sqlite3_bind_int64(insert, 3, fields);
    for (int i = 0; i < fields; ++i)
        BindPageValue(insert, 4 + i, row.Values[size_t(i)], m_reader.TextEncoding());
    const bool inserted = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    return inserted;
}

}  // namespace repairrun
