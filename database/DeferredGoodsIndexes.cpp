#include "database/DeferredGoodsIndexes.h"

#include "dbcommon/SqlNames.h"

#include <sqlite3.h>

namespace {

// The Goods table's indexes that may be made again after the rows: made by CREATE INDEX (not a key's own),
// not UNIQUE, in the order the store lists them.
const QString kDeferrableIndexes = QStringLiteral(
    "SELECT m.name, m.sql FROM sqlite_master AS m JOIN pragma_index_list('Goods') AS l ON l.name = m.name "
    "WHERE m.type = 'index' AND m.tbl_name = 'Goods' AND l.\"unique\" = 0 AND l.origin = 'c' AND "
    "m.sql IS NOT NULL ORDER BY m.rowid");

const QString kAnyGoods = QStringLiteral("SELECT 1 FROM Goods LIMIT 1");

// A commit hook that refuses every commit: SQLite rolls the transaction back and COMMIT fails.
int RefuseCommit(void*) { return 1; }

sqlite3* Handle(const sqlite3xx::SQLite3Database& connection) { return connection.get()->Connection(); }

}  // namespace

CDeferredGoodsIndexes::CDeferredGoodsIndexes(sqlite3xx::SQLite3Database& connection) : m_connection(connection) {
    if (!m_connection.InTransaction() || !m_connection.Query(kAnyGoods).IsEof())
        return;
    std::vector<SIndex> indexes;
    for (sqlite3xx::SQLite3Statement row = m_connection.Query(kDeferrableIndexes); !row.IsEof(); row.NextRow()) {
        SIndex index{row.FieldAt(0).AsString(), row.FieldAt(1).AsString()};
        // Only a name that can be written into the statement as it is, and a definition that is one
        // CREATE INDEX as SQLite keeps it; any other index stays where it is.
        if (sqlite3xx::IsPlainSqlName(index.Name) &&
            index.Definition.startsWith(QStringLiteral("CREATE INDEX "), Qt::CaseInsensitive))
            indexes.push_back(std::move(index));
    }
    if (indexes.empty())
        return;
    // The guard first: from the first index dropped on, no commit can take the rows without them.
    sqlite3_commit_hook(Handle(m_connection), &RefuseCommit, nullptr);
    m_guarding = true;
    m_deferring = true;
    try {
        for (SIndex& index : indexes) {
            m_connection.Exec(QStringLiteral("DROP INDEX ") + index.Name);
            m_dropped.push_back(std::move(index));
        }
    } catch (...) {
        // The destructor does not run for a constructor that raises: undo here what it would undo.
        try {
            if (m_connection.InTransaction())
                m_connection.RollbackTransaction();
        } catch (...) {
            // The failure that brought us here is the one the caller hears of.
        }
        ReleaseCommitGuard();
        throw;
    }
}

CDeferredGoodsIndexes::~CDeferredGoodsIndexes() {
    if (m_deferring) {
        // Left without its indexes made again (a failure is passing): the caller's transaction goes now,
        // so nothing can commit the rows without them.
        try {
            if (m_connection.InTransaction())
                m_connection.RollbackTransaction();
        } catch (...) {
            // The failure that brought us here is the one the caller hears of.
        }
    }
    ReleaseCommitGuard();
}

void CDeferredGoodsIndexes::Restore() {
    if (!m_deferring)
        return;
    // Each from the statement the store kept for it: the same columns, order and name as before.
    for (const SIndex& index : m_dropped)
        m_connection.Prepare(index.Definition).Execute();
    m_dropped.clear();
    m_deferring = false;
    ReleaseCommitGuard();
}

void CDeferredGoodsIndexes::ReleaseCommitGuard() {
    if (!m_guarding)
        return;
    sqlite3_commit_hook(Handle(m_connection), nullptr, nullptr);
    m_guarding = false;
}
