// The rows of a repair read from pages: the walk of every tree and page before any row is copied, then
// the rows of leaf pages the copies by rowid may have missed, placed into the table whose tree reaches
// them or whose shape they fit, else into lost_and_found (see RepairRun.h). Called by the repair worker.

#include "mendora/RepairRun.h"

#include "mendora/SchemaRecovery.h"

namespace repairrun {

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

// The rows of table leaf pages that the copy by rowid may have missed: those of every table whose copy
// met a failure, and those of pages no tree leads to any more. A page that a tree reaches gives its rows
// to that table; an unreached one to the one table whose column count is its rows' field count, else to
// the lost-and-found table.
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
    std::vector<int64_t> rowids;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (m_cancel.load()) {
            m_target.RollbackTransaction();
            return false;
        }
        m_progress.Advance(int64_t(i), int64_t(pages.size()));
        const auto [page, target] = pages[i];
        if (target != nullptr && CopiedWhole(*target, page, rowids))
            continue;
        const uint32_t owner = reader.OwnerOf(page);
        // A leaf whose seal is broken gives its rows that decode soundly to the lost-and-found table, never
        // to the tables: nothing tells which of them the damage changed.
        if (reader.HasBrokenSeal(page)) {
            for (const SPageRow& row : reader.LeafRows(page, CPageReader::ELeafRows::Changed))
                KeepApart(row, m_result.ChangedKeptApart, target ? &target->KeptApart : nullptr);
            continue;
        }
        const std::vector<SPageRow> rows = reader.LeafRows(page);
        STableCopy* into = target;
        if (into == nullptr) {
            // The one table of the page's shape, when its tree can hold the page.
            STableCopy* byShape = TableOfPage(rows, candidates);
            if (byShape != nullptr && !PlaceableTables(page, rows, {byShape}).empty())
                into = byShape;
        }
        for (const SPageRow& row : rows) {
            // A row whose overflow chain is broken comes as far as it reads, never into a table.
            if (row.Incomplete) {
                if (into != nullptr)
                    KeepApart(row, m_result.IncompleteKeptApart, &into->KeptApart);
                else if (target == nullptr && InsertLostAndFound(row)) {
                    ++m_result.FromPages;
                    ++m_result.LostAndFound;
                    RowCopied();
                }
                continue;
            }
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
                // One the table's sound indexes do not hold is kept apart; on a page of the table's own tree
                // its copy by rowid kept it apart already, when SQLite could read it.
                if (NotIndexed(*into, row.Rowid)) {
                    if (target == nullptr && !HoldsRowid(*into, row.Rowid))
                        KeepApart(row, m_result.StaleKeptApart);
                    continue;
                }
                // One a sound index holds under other values likewise.
                if (ContradictedByIndex(*into, row)) {
                    if (target == nullptr && !HoldsRowid(*into, row.Rowid))
                        KeepApart(row, m_result.ContradictedKeptApart, &into->KeptApart);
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

// Whether the copy by rowid took every row of a page of the table's own tree: SQLite read the whole tree
// without a failure and as many rows as it counted, the page's seal holds, and none of its rowids is one
// the copy left for the page reading. Its rows would then only meet their own copies again.
bool CRepairRun::CopiedWhole(const STableCopy& table, uint32_t page, std::vector<int64_t>& rowids) {
    if (table.ReadFailures != 0 || table.CutOff || table.Counted != table.Copied + table.Failed ||
        m_reader.HasBrokenSeal(page) || m_reader.IncompleteCellsOn(page) != 0 || !m_reader.LeafRowids(page, rowids))
        return false;
    return std::none_of(rowids.begin(), rowids.end(),
                        [&table](int64_t rowid) { return table.LeftOut.count(rowid) != 0; });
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

}  // namespace repairrun
