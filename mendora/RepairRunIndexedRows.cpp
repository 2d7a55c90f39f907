// The rows a table's sound indexes hold, read before the copies: a row of the table that none of them
// holds is no row the seller has (a stale page put back from an older copy brings deleted rows back, with
// seals that hold, since each page was once written whole) and is kept apart, and so is a row one of them
// holds under other values of its columns (a stale page that lost an update) (see RepairRun.h). Called by
// the repair worker.

#include "mendora/RepairRun.h"

#include <cmath>
#include <cstring>

namespace repairrun {

namespace {

// A partial index holds only some rows by design.
bool IsPartialIndex(const SSchemaRow& index) {
    return index.Sql.contains(QStringLiteral(" WHERE "), Qt::CaseInsensitive) ||
           index.Sql.contains(QStringLiteral("\nWHERE "), Qt::CaseInsensitive);
}

// The positions in the table's columns of the index's columns; empty when one is no column of the table
// (an expression, the rowid).
std::vector<int> IndexColumns(sqlite3* db, const SSchemaRow& index, const STableCopy& table) {
    std::vector<int> columns;
    CRawStatement info(db, QStringLiteral("SELECT name FROM pragma_index_info(?1)"));
    if (!info)
        return {};
    const QByteArray name = index.Name.toUtf8();
    sqlite3_bind_text(info.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        const QString column = ColumnText(info.get(), 0);
        const qsizetype at = table.Columns.indexOf(column, 0);
        if (column.isEmpty() || at < 0 || at == table.IpkColumn)
            return {};
        columns.push_back(int(at));
    }
    return columns;
}

void AppendBig64(QByteArray& key, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        key += char(uint8_t(value >> (56 - 8 * i)));
}

}  // namespace

QByteArray KeyOf(const std::function<SPageValue(int column)>& valueAt, const std::vector<int>& columns) {
    QByteArray key;
    // Room for a number or a short text per column, so that a key is rarely grown while it is built.
    key.reserve(qsizetype(columns.size()) * 32);
    for (const int column : columns) {
        const SPageValue value = valueAt(column);
        // A whole number is one key whichever way it is stored; other reals by their bits.
        const bool whole =
            value.Type == SQLITE_FLOAT && std::trunc(value.Real) == value.Real && std::fabs(value.Real) < 9.2e18;
        if (value.Type == SQLITE_INTEGER || whole) {
            key += 'i';
            AppendBig64(key, uint64_t(value.Type == SQLITE_INTEGER ? value.Integer : int64_t(value.Real)));
        } else if (value.Type == SQLITE_FLOAT) {
            uint64_t bits = 0;
            std::memcpy(&bits, &value.Real, sizeof bits);
            key += 'r';
            AppendBig64(key, bits);
        } else if (value.Type == SQLITE_TEXT || value.Type == SQLITE_BLOB) {
            key += value.Type == SQLITE_TEXT ? 't' : 'b';
            AppendBig64(key, uint64_t(value.Bytes.size()));
            key += value.Bytes;
        } else {
            key += 'z';
        }
    }
    return key;
}

bool CRepairRun::ContradictedByIndex(const STableCopy& table, int64_t rowid,
                                     const std::function<SPageValue(int column)>& valueAt) const {
    const auto it = m_indexKeys.find(table.Name);
    if (it == m_indexKeys.end())
        return false;
    for (const SIndexKeys& index : it->second) {
        const auto entry = index.Keys.find(rowid);
        if (entry != index.Keys.end() && entry->second != KeyOf(valueAt, index.Columns))
            return true;
    }
    return false;
}

void CRepairRun::ReadIndexedRowids() {
    if (!m_readerOpen || !m_source.IsOpen() || m_schemaRebuilt)
        return;
    // Every sound index of a table is read: a row any of them holds is kept, so that one index with a stale
    // page of its own keeps no current row out, and each tells the values it holds of a row.
    for (const STableCopy& table : m_tables) {
        if (table.WithoutRowid || table.RowidName.isEmpty())
            continue;
        int read = 0;
        std::unordered_set<int64_t> held;
        for (const SSchemaRow& index : m_schema) {
            if (index.Type.compare(QLatin1String("index"), Qt::CaseInsensitive) != 0 ||
                index.TableName.compare(table.Name, Qt::CaseInsensitive) != 0 || index.Root <= 1 ||
                IsPartialIndex(index) || m_reader.DamageOf(index.Root) != ETreeDamage::None ||
                m_reader.HasBrokenSealIn(index.Root) || m_reader.IndexEntries(index.Root) < 0)
                continue;
            // The index alone is read: its entries hold its columns' values and end with the rowid.
            SIndexKeys keys;
            keys.Columns = IndexColumns(Handle(m_source), index, table);
            QStringList selected{table.RowidName};
            for (const int column : keys.Columns)
                selected << QuoteName(table.Columns[column]);
            CRawStatement rowids(Handle(m_source), QStringLiteral("SELECT %1 FROM main.%2 INDEXED BY %3")
                                                       .arg(selected.join(QStringLiteral(", ")), QuoteName(table.Name),
                                                            QuoteName(index.Name)));
            if (!rowids)
                continue;
            std::unordered_set<int64_t> entries;
            int rc = SQLITE_ROW;
            const int encoding = m_reader.TextEncoding();
            // The statement's columns after the rowid are the index's, in its order.
            std::vector<int> positions;
            for (size_t i = 0; i < keys.Columns.size(); ++i)
                positions.push_back(int(i) + 1);
            while ((rc = sqlite3_step(rowids.get())) == SQLITE_ROW) {
                const int64_t rowid = sqlite3_column_int64(rowids.get(), 0);
                entries.insert(rowid);
                if (keys.Columns.empty())
                    continue;
                keys.Keys[rowid] =
                    KeyOf([&](int column) { return SelectedValue(rowids.get(), column, encoding); }, positions);
            }
            if (rc != SQLITE_DONE || int64_t(entries.size()) != m_reader.IndexEntries(index.Root))
                continue;
            held.merge(entries);
            if (!keys.Columns.empty())
                m_indexKeys[table.Name].push_back(std::move(keys));
            ++read;
        }
        if (read > 0)
            m_indexedRowids[table.Name] = std::move(held);
    }
}

QStringList CRepairRun::RebuiltIndexes() const {
    QStringList rebuilt;
    if (!m_readerOpen)
        return rebuilt;
    for (const SSchemaRow& index : m_schema)
        if (index.Type.compare(QLatin1String("index"), Qt::CaseInsensitive) == 0 && index.Root > 1 &&
            (m_reader.DamageOf(index.Root) != ETreeDamage::None || m_reader.HasBrokenSealIn(index.Root)))
            rebuilt << index.Name;
    return rebuilt;
}

}  // namespace repairrun
