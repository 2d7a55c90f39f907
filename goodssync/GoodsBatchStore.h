#pragma once
// Stores downloaded goods into the member's goods groups in batches: one transaction holds a batch of
// goods and each goods has a savepoint of its own inside it, so a goods is stored whole or not at all
// while the batch costs one commit. A picture or preview file that the replaced rows named is deleted
// only after the batch committed, and only when no row names it then: a goods rolled back keeps its files.
//
// One object per run, on the run's (worker) thread; it works on that thread's connection of the store.
// The goods groups' lists and counts change with the last step of each goods (the move into its group,
// or the insert of a new goods), after its store rows were written.

#include "database/GoodsRecords.h"
#include "dbcommon/Sqlite3Database.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class CStoreTransaction;
class CTickCounter;
class CUserDB;
class IGoodsGroup;

// A goods as the data service downloaded it, with its units.
struct SDownloadedGoods {
    SGoodsRecord Goods;
    std::vector<SPicUnit> Pictures;
    std::vector<SSkuUnit> Skus;
    std::vector<SVideoUnit> Videos;
    QString Title;  // the text output of the fetch
};

class CGoodsBatchStore {
public:
    // Goods per batch, and the time after which a batch commits however few it holds (the rows should
    // not wait behind slow downloads, and the store's write lock not be held for long). A commit costs
    // more than the goods' rows: the picture rows' indexes take random keys, so every batch journals
    // nearly every index page again; over a fast network the count ends a batch, over a slow one the time.
    static constexpr int32_t kBatchGoods = 128;
    static constexpr uint32_t kBatchMaxMs = 1000;

    // `filesAtTheEnd`: a due batch commits as goods are stored, but the files its replaced rows no longer
    // name wait for Finish: for a run that fetches goods while it stores others, whose fetches write the
    // files of goods that have no rows yet.
    explicit CGoodsBatchStore(CUserDB& store, bool filesAtTheEnd = false);
    // Commits what is open, as Finish does; a failure then is passed over (the run is ending anyway).
    ~CGoodsBatchStore();
    CGoodsBatchStore(const CGoodsBatchStore&) = delete;
    CGoodsBatchStore& operator=(const CGoodsBatchStore&) = delete;

    // A goods that exists locally (row id, its ClientId in the record): rewrites the row, replaces its
    // pictures, videos and SKUs, then moves it from the holding group into the target (no move without a
    // target or when it is the holding group), and closes the goods' open item updates, which the item as
    // downloaded settles. `videoGroup` is the group whose video units are replaced.
    // A failure rolls this goods back and raises the CXException; when SQLite ended the whole transaction
    // itself (a full disk), the goods stored before in the batch are gone too: then the exception passes
    // on with Broken() true.
    void StoreExisting(SDownloadedGoods& goods, int64_t rowId, IGoodsGroup& holding, IGoodsGroup* target);
    // A new goods into the target with its units, under the record's ClientId (made when it has none).
    void StoreNew(SDownloadedGoods& goods, IGoodsGroup& target);

    // Commits the open batch and deletes the files the replaced rows no longer name (with `filesAtTheEnd`,
    // also those of the batches committed before).
    void Finish();
    // Whether SQLite ended the transaction under the batch: goods counted as stored may be gone. Also
    // when it ended by a failed read between two goods (an I/O error ends the whole transaction): the next
    // goods would be written outside it.
    bool Broken() const;

private:
    template <class Body>
    void InSavepoint(Body&& body);
    // Commits the open batch when it holds enough goods or is old enough.
    void CommitIfDue();
    void CommitBatch();
    // Replaces the goods' picture / video rows and notes the names of the old files.
    void ReplaceUnits(const QString& clientId, const std::vector<SPicUnit>& pictures,
                      const std::vector<SVideoUnit>& videos);
    static void GiveUnitsClientId(SDownloadedGoods& goods);

    CUserDB& m_store;
    sqlite3xx::SQLite3Database m_connection;
    std::unique_ptr<CStoreTransaction> m_batch;
    std::unique_ptr<CTickCounter> m_batchStarted;
    int32_t m_inBatch = 0;
    bool m_broken = false;
    bool m_filesAtTheEnd = false;
    // Names the rows of goods stored in the open batch no longer carry / carried before.
    QStringList m_batchPictures;
    QStringList m_batchPreviews;
    // Of committed batches, when their files wait for Finish.
    QStringList m_committedPictures;
    QStringList m_committedPreviews;
};
