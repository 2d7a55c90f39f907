// The damaged file's schema for a repair: read through SQLite when its schema table reads whole, else
// rebuilt from the pages and the known store schemas, with the roots of tables the rebuilt schema does
// not know found among the trees no page points to (see RepairRun.h). Called by the repair worker.

#include "mendora/RepairRun.h"

#include "mendora/SchemaRecovery.h"

namespace repairrun {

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

}  // namespace repairrun
