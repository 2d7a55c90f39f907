// The copies of a repair that SQLite reads: each table's rows by rowid (or whole, for a table without
// one), rows the damage may have changed left out, and the AUTOINCREMENT counters (see RepairRun.h).
// Called by the repair worker.

#include "mendora/RepairRun.h"

#include <limits>

namespace repairrun {

namespace {

// Writes the first `values` values of the row the select stands on through the insert, bound as stored.
bool WriteSelectedRow(sqlite3_stmt* select, sqlite3_stmt* insert, int values) {
    for (int i = 0; i < values; ++i)
        sqlite3_bind_value(insert, i + 1, sqlite3_column_value(select, i));
    const bool written = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    return written;
}

// The row the select stands on (its rowid first, then its values) as a row read from a page, its texts in
// the file's encoding.
SPageRow SelectedRow(sqlite3_stmt* select, int values, int64_t rowid, int encoding) {
    SPageRow row;
    row.Rowid = rowid;
    for (int i = 1; i < values; ++i)
        row.Values.push_back(SelectedValue(select, i, encoding));
    return row;
}

}  // namespace

SPageValue SelectedValue(sqlite3_stmt* select, int i, int encoding) {
    SPageValue value;
    value.Type = sqlite3_column_type(select, i);
    switch (value.Type) {
    case SQLITE_INTEGER:
        value.Integer = sqlite3_column_int64(select, i);
        break;
    case SQLITE_FLOAT:
        value.Real = sqlite3_column_double(select, i);
        break;
    case SQLITE_TEXT:
        if (encoding == 1) {
            value.Bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(select, i)),
                                     sqlite3_column_bytes(select, i));
        } else {
            value.Bytes = QByteArray(static_cast<const char*>(sqlite3_column_text16(select, i)),
                                     sqlite3_column_bytes16(select, i));
            if (encoding == 3)  // big-endian in the file; SQLite gave it in this machine's order
                for (qsizetype at = 0; at + 1 < value.Bytes.size(); at += 2)
                    std::swap(value.Bytes[at], value.Bytes[at + 1]);
        }
        break;
    case SQLITE_BLOB:
        value.Bytes =
            QByteArray(static_cast<const char*>(sqlite3_column_blob(select, i)), sqlite3_column_bytes(select, i));
        break;
    default:
        break;
    }
    return value;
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
        if (WriteSelectedRow(select.get(), insert.get(), int(table.Columns.size()))) {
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
            ++table.ReadFailures;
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
        // a page of its overflow chain is gone or changed: SQLite would give the lost bytes as zeros, a text
        // of NULs or a number 0 that an upload would send as the seller's. Such a row is left out here.
        const bool incomplete = m_reader.IsIncompleteRow(table.Root, rowid);
        // A row on a leaf the tree bounds to other rowids is not the tree's: the page scan decides where
        // it goes.
        const bool outOfPlace = m_reader.IsOutOfPlaceRow(table.Root, rowid);
        // A row on a leaf whose checksum does not hold may read as values the seller never stored.
        const bool sealBroken = m_reader.IsChangedRow(table.Root, rowid);
        bool changed = false;
        for (int i = 0; i < count && !changed; ++i) {
            const int type = sqlite3_column_type(select.get(), i + 1);
            changed = table.TextOnly[size_t(i)] && (type == SQLITE_INTEGER || type == SQLITE_FLOAT);
        }
        m_changedRows += changed ? 1 : 0;
        // A row no sound index of the table holds: kept apart, with its values as read; so is one a sound
        // index holds under other values.
        const bool sound =
            !incomplete && !outOfPlace && !sealBroken && !changed && !m_reader.IsTornRow(table.Root, rowid);
        const bool notIndexed = sound && NotIndexed(table, rowid);
        if (notIndexed || (sound && ContradictedByIndex(table, rowid, [&](int column) {
                               return SelectedValue(select.get(), column + 1, m_reader.TextEncoding());
                           }))) {
            ++table.Failed;
            RowFailed();
            const SPageRow read = SelectedRow(select.get(), count + 1, rowid, m_reader.TextEncoding());
            if (notIndexed)
                KeepApart(read, m_result.StaleKeptApart, &table.Stale);
            else
                KeepApart(read, m_result.ContradictedKeptApart, &table.KeptApart);
            if (rowid == std::numeric_limits<sqlite3_int64>::max())
                return ECopyEnd::Done;
            next = rowid + 1;
            continue;
        }
        // A row whose overflow chain is broken is read by the page scan, as far as it reads, into the
        // lost-and-found table.
        if (incomplete || outOfPlace || sealBroken || changed || m_reader.IsTornRow(table.Root, rowid)) {
            ++table.Failed;
            table.LeftOut.insert(rowid);
            // The rows of a leaf left out whole are not failed reads: they must not end the table's copy.
            failuresInRow += outOfPlace || sealBroken ? 0 : 1;
            RowFailed();
            if (rowid == std::numeric_limits<sqlite3_int64>::max())
                return ECopyEnd::Done;
            next = rowid + 1;
            continue;
        }
        if (WriteSelectedRow(select.get(), insert.get(), count + 1)) {
            ++table.Copied;
            failuresInRow = 0;
            RowCopied();
        } else {
            ++table.Failed;
            ++table.ReadFailures;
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

}  // namespace repairrun
