#pragma once
// Lets a bulk store of new goods into an empty Goods table build the table's secondary indexes once, after
// its rows, instead of updating every one of them at every row: an index built from all its keys at once is
// sorted in one pass, where rows stored one by one put each key into each of some thirty b-trees (most of
// an import's work).
//
// Safe by construction, against a kill, a power cut or a failure at any point:
//  - it works only inside a transaction the caller holds open on the connection: the indexes are dropped
//    and made again in that one transaction, so until its commit the file on the disk (and its journal)
//    holds the store as it was, with every index, and a commit holds every index again;
//  - until Restore has made them again, a commit of the connection is refused (SQLite turns it into a
//    rollback), and leaving the scope without Restore undoes the caller's transaction at once: no path
//    commits the rows without their indexes;
//  - only indexes made by CREATE INDEX that are not UNIQUE are dropped: the rows stored meanwhile still
//    meet every constraint of the table as they are stored, so making the indexes again cannot fail on
//    them, and a row the table refuses is refused as before.
// The indexes are made again from their own stored definitions, in the order the store lists them.
//
// On the thread of the connection, while the caller's transaction is open. Store failures raise the
// access layer's CXException; the caller's transaction is then to be rolled back.

#include "dbcommon/Sqlite3Database.h"

#include <QString>

#include <vector>

class CDeferredGoodsIndexes {
public:
    // When the Goods table holds no row, drops its indexes as above; otherwise does nothing (a table that
    // holds goods keeps its indexes: making them again would cost more than the rows saved).
    explicit CDeferredGoodsIndexes(sqlite3xx::SQLite3Database& connection);
    ~CDeferredGoodsIndexes();
    CDeferredGoodsIndexes(const CDeferredGoodsIndexes&) = delete;
    CDeferredGoodsIndexes& operator=(const CDeferredGoodsIndexes&) = delete;

    // Whether indexes were dropped and wait for Restore.
    bool IsDeferring() const { return m_deferring; }
    // Makes the dropped indexes again in the caller's transaction; from then on its commit may go ahead.
    void Restore();

private:
    struct SIndex {
        QString Name;
        QString Definition;  // the CREATE INDEX statement the store keeps for it
    };

    void ReleaseCommitGuard();

    sqlite3xx::SQLite3Database& m_connection;
    std::vector<SIndex> m_dropped;
    bool m_deferring = false;
    bool m_guarding = false;  // the connection's commit hook refuses commits (it has none of its own)
};
