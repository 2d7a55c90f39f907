// The rows a table's sound indexes hold, read before the copies: a row of the table that none of them
// holds is no row the seller has (a stale page put back from an older copy brings deleted rows back, with
// seals that hold, since each page was once written whole) and is kept apart (see RepairRun.h). Called by
// the repair worker.

#include "mendora/RepairRun.h"

namespace repairrun {

namespace {

// A partial index holds only some rows by design.
bool IsPartialIndex(const SSchemaRow& index) {
    return index.Sql.contains(QStringLiteral(" WHERE "), Qt::CaseInsensitive) ||
           index.Sql.contains(QStringLiteral("\nWHERE "), Qt::CaseInsensitive);
}

}  // namespace

void CRepairRun::ReadIndexedRowids() {
    if (!m_readerOpen || !m_source.IsOpen() || m_schemaRebuilt)
        return;
    // Two sound indexes are read per table: a row either holds is kept, so that one index with a stale
    // page of its own keeps no current row out.
    constexpr int kIndexesRead = 2;
    for (const STableCopy& table : m_tables) {
        if (table.WithoutRowid || table.RowidName.isEmpty())
            continue;
        int read = 0;
        std::unordered_set<int64_t> held;
        for (const SSchemaRow& index : m_schema) {
            if (read == kIndexesRead)
                break;
            if (index.Type.compare(QLatin1String("index"), Qt::CaseInsensitive) != 0 ||
                index.TableName.compare(table.Name, Qt::CaseInsensitive) != 0 || index.Root <= 1 ||
                IsPartialIndex(index) || m_reader.DamageOf(index.Root) != ETreeDamage::None ||
                m_reader.HasBrokenSealIn(index.Root) || m_reader.IndexEntries(index.Root) < 0)
                continue;
            // The index alone is read: its entries end with the rowid.
            CRawStatement rowids(Handle(m_source),
                                 QStringLiteral("SELECT %1 FROM main.%2 INDEXED BY %3")
                                     .arg(table.RowidName, QuoteName(table.Name), QuoteName(index.Name)));
            if (!rowids)
                continue;
            std::unordered_set<int64_t> entries;
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(rowids.get())) == SQLITE_ROW)
                entries.insert(sqlite3_column_int64(rowids.get(), 0));
            if (rc != SQLITE_DONE || int64_t(entries.size()) != m_reader.IndexEntries(index.Root))
                continue;
            held.merge(entries);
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
