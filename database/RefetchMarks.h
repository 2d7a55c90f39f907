#pragma once
// The goods a repair of the store could not bring back whole, marked to be fetched again from the
// marketplace: some of their SKU, picture or video rows are gone (or only in the repair's lost-and-found
// table), while the item still holds them. Such a goods must never be sent as the store holds it: an
// update would take the missing rows off the item. Mendora marks them in the repaired store before it
// takes the damaged one's place; the next download fetches a marked goods even when the item's
// modification time says it is unchanged, and clears the mark in the same transaction that stores the
// goods; until then the upload and the picture move refuse it, and the main window tells the seller
// after the login how many goods wait.
//
// The table (RefetchGoods, the goods' ClientId) lives in the goods store; it is created when the store
// opens, so older stores gain it and older programs leave it alone. Only a mark of a goods the store holds
// with an item counts: one of a goods deleted or detached from its item since has nothing to fetch.
//
// Works on the connection it was given, on that connection's thread; inside the caller's transaction
// its writes are part of it. Given the store's statement cache, it keeps its look-up and its clear there:
// a download or upload asks for every goods.

#include "database/StatementCache.h"
#include "dbcommon/Sqlite3Database.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>

// What a repair's marking did: the goods it marked, and the goods with rows gone that carry no item of
// the marketplace (never uploaded, or detached from their item): nothing can be fetched for them.
struct SRefetchMarking {
    int64_t Marked = 0;
    QStringList MarkedTitles;  // of the goods marked, in the store's order
    int64_t WithoutItem = 0;
    QStringList WithoutItemTitles;
};

class CRefetchMarks {
public:
    explicit CRefetchMarks(sqlite3xx::SQLite3Database connection, CStatementCache* kept = nullptr);

    // Creates the table when the store lacks it; run at every opening of a goods store.
    static void CreateTable(sqlite3xx::SQLite3Database& connection);

    // The repair's marking: of the goods `clientIds` names (every goods of the store when `everyGoods`),
    // those with an item are marked; the others are counted only when named. Creates the table first.
    // Raises when a read or write fails.
    SRefetchMarking MarkGoods(const std::set<QString>& clientIds, bool everyGoods);

    // The ClientIds of the marked goods the store holds with an item.
    std::set<QString> MarkedGoods();
    // Whether the goods is marked (and holds an item).
    bool IsMarked(const QString& clientId);
    // The marked goods the store holds: those that wait for a download.
    int64_t WaitingCount();
    // The goods was stored as the marketplace holds it: its mark goes (nothing when it has none).
    void Clear(const QString& clientId);

private:
    CKeptStatement Statement(const QString& sql);

    sqlite3xx::SQLite3Database m_connection;
    CStatementCache* m_kept;
};
