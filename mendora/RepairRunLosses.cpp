// What a repair lost, table by table: the rows each table's b-tree held, counted before the copies, against
// those that came back, and where the count failed what the tree's walk and its sound indexes tell (see
// RepairRun.h). Called by the repair worker.

#include "mendora/RepairRun.h"

namespace repairrun {

// Counts each table's rows on its own b-tree, adding them to `total`; false when one could not be counted.
bool CRepairRun::CountTables(int64_t& total) {
    bool counted = true;
    for (STableCopy& table : m_tables) {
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
    return counted;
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
        STableLoss loss{table.Name, table.Counted, table.Copied, -1, table.CutOff && !m_readerOpen, table.KeptApart};
        // Rows kept apart are named with their table, whatever the tree's walk met.
        const bool leftOut = table.KeptApart > 0;
        // What is neither in the table nor kept apart is lost.
        const auto lostOf = [&table](int64_t before) {
            return std::max<int64_t>(0, before - table.Copied - table.KeptApart);
        };
        if (table.Counted >= 0) {
            // Deleted rows a stale page brought back were counted on the tree; the store no longer held them.
            loss.Before = std::max<int64_t>(0, table.Counted - table.Stale);
            loss.Lost = lostOf(loss.Before);
            if (loss.Lost == 0 && !leftOut)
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
                loss.Before = std::max<int64_t>(0, m_reader.LeafCells(table.Root) - table.Stale);
                loss.Lost = lostOf(loss.Before);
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
                loss.Lost = lostOf(indexed);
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

}  // namespace repairrun
