/*
 * Keeps one sound store of each kind for the whole process, lists the faults to put on copies of
 * them, and runs a repair on the calling thread while tallying what its callbacks report. The
 * remaining helpers look at what is left on disk afterwards, or stage a store whose writer stopped
 * halfway. Databases opened here take their page transform from SetPageCodec, so it has to be set
 * before the open; the helpers that set it leave it null.
 */
#pragma once
// Running a repair job in a test and looking at what it left.

#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "mendora/RepairJob.h"
#include "support/DamagedStores.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

namespace test {

// The sound stores, built once for the process.
inline const QString& SoundStore(EDbStore store) {
    // Both stores are built on the first call, whichever one is asked for, and later calls return
    // the same paths. Tests damage copies, since a change to these files would reach every later
    // test.
    static const QString goods = BuildFilledStore(EDbStore::Goods, 1100, NewLastingFolder());
    static const QString trades = BuildFilledStore(EDbStore::Trade, 10000, NewLastingFolder());
    return store == EDbStore::Trade ? trades : goods;
}

// The damaged copies every repair suite runs on: a fault on a table of a sound store.
struct SFaultCase {
    // Becomes the start of the test's name, so it must be unique and hold only letters and digits:
    // ZeroedLeaf runs as ZeroedLeafPlain and ZeroedLeafScrambled.
    const char* Name;
    EDbStore Store;
    const char* Table;
    EDbFault Fault;
};

// Each entry runs once plain and once scrambled, so these 21 give 42 tests.
inline constexpr SFaultCase kFaultCases[] = {
    {"ZeroedLeaf", EDbStore::Goods, "Goods", EDbFault::ZeroedLeaf},
    {"TornLeaf", EDbStore::Goods, "Goods", EDbFault::TornLeaf},
    {"ZeroedInterior", EDbStore::Goods, "Goods", EDbFault::ZeroedInterior},
    {"ZeroedRoot", EDbStore::Goods, "Goods", EDbFault::ZeroedRoot},
    {"CutAtPage", EDbStore::Goods, "Goods", EDbFault::CutAtPage},
    {"CutInsidePage", EDbStore::Goods, "Goods", EDbFault::CutInsidePage},
    {"BadMagic", EDbStore::Goods, "Goods", EDbFault::BadMagic},
    {"BadPageSize", EDbStore::Goods, "Goods", EDbFault::BadPageSize},
    {"BadPageCount", EDbStore::Goods, "Goods", EDbFault::BadPageCount},
    {"BrokenIndex", EDbStore::Goods, "Goods", EDbFault::BrokenIndex},
    {"TradesZeroedLeaf", EDbStore::Trade, "Trades", EDbFault::ZeroedLeaf},
    {"TradesZeroedRoot", EDbStore::Trade, "Trades", EDbFault::ZeroedRoot},
    {"SchemaHalfZeroed", EDbStore::Goods, "Goods", EDbFault::HalfFirstPage},
    {"TradesSchemaHalfZeroed", EDbStore::Trade, "Trades", EDbFault::HalfFirstPage},
    {"FirstPageZeroed", EDbStore::Goods, "Goods", EDbFault::ZeroedFirstPage},
    {"TradesFirstPageZeroed", EDbStore::Trade, "Trades", EDbFault::ZeroedFirstPage},
    {"FirstTwoPagesZeroed", EDbStore::Goods, "Goods", EDbFault::ZeroedFirstTwoPages},
    {"InteriorAndLeaf", EDbStore::Goods, "Goods", EDbFault::InteriorAndLeaf},
    {"CutAtSixtyPercent", EDbStore::Goods, "Goods", EDbFault::CutAtShare},
    {"TradesCutAtSixtyPercent", EDbStore::Trade, "Trades", EDbFault::CutAtShare},
    {"OverflowTailZeroed", EDbStore::Goods, "Goods", EDbFault::ZeroedOverflowTail},
};

struct SRepairRun {
    SRepairResult Result;
    int64_t RowCopiedCalls = 0;
    int64_t RowFailedCalls = 0;
    // Stays false if Totals never came, so it means something only together with TotalsCalls.
    bool TotalsCounted = false;
    int TotalsCalls = 0;
    QStringList RetryQuestions;
};

// Runs a job on `path` on this thread; `askRetry` answers the swap's question (no question: give up).
inline SRepairRun RunRepair(const QString& path, std::function<bool(const QString&)> askRetry = {},
                            const std::function<void(CRepairJob&)>& onTotals = {}) {
    SRepairRun run;
    // The callbacks must exist before the job they are passed to, so Totals reaches the job
    // through this pointer, filled in before Run starts.
    CRepairJob* running = nullptr;
    SRepairCallbacks callbacks;
    callbacks.Totals = [&](bool counted, int64_t) {
        run.TotalsCounted = counted;
        ++run.TotalsCalls;
        if (onTotals)
            onTotals(*running);
    };
    callbacks.RowCopied = [&] { ++run.RowCopiedCalls; };
    callbacks.RowFailed = [&] { ++run.RowFailedCalls; };
    callbacks.AskRetry = [&](const QString& text) {
        run.RetryQuestions << text;
        return askRetry ? askRetry(text) : false;
    };
    CRepairJob job(path, callbacks);
    running = &job;
    run.Result = job.Run();
    return run;
}

// Hidden entries count as leftovers too. The sort is by character code, so a test can compare with
// a fixed list: Backup_User4.db comes before User4.db.
inline QStringList FolderEntries(const QString& folder) {
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.sort();
    return entries;
}

// Gives the first row of the check: "ok" for a sound database, otherwise the first problem found.
inline QString IntegrityOf(const QString& path, DbPageTransform transform) {
    SetPageCodec(transform);
    sqlite3xx::SQLite3Database db(path);
    const QString answer = db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString();
    // Closed while the codec still matches the file, and only then is the codec reset.
    db.Close();
    SetPageCodec(nullptr);
    return answer;
}

// A store left by a writer stopped in the middle of a transaction: User4.db in `folder` holds changed
// pages and User4.db-journal the old ones. Returns the store's path; `committed` gets its rows before the
// transaction.
inline QString CrashedPlainStore(const QString& folder, StoredRows& committed) {
    SetPageCodec(nullptr);
    const QString live = NewTempFolder() + QStringLiteral("/live.db");
    sqlite3xx::SQLite3Database writer(live);
    writer.Exec(QStringLiteral("CREATE TABLE t(v)"));
    writer.Exec(QStringLiteral("INSERT INTO t VALUES('before')"));
    committed = ReadStoredRows(live, nullptr);
    // With room for so few pages, SQLite must write changed pages to the file before the commit,
    // after saving the old ones in the journal. With a roomy cache the copied file could still be
    // unchanged.
    writer.Exec(QStringLiteral("PRAGMA cache_size = 1"));
    writer.BeginTransaction();
    // 200 rows of 4000 hex characters each, about 800,000 in all, far more than the cache holds.
    writer.Exec(
        QStringLiteral("INSERT INTO t SELECT hex(randomblob(2000)) FROM (WITH RECURSIVE n(i) AS "
                       "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) SELECT i FROM n)"));
    const QString path = folder + QStringLiteral("/User4.db");
    // Both files are copied while the transaction is open, because the rollback below restores the
    // live file and removes its journal.
    EXPECT_TRUE(QFile::copy(live, path));
    EXPECT_TRUE(QFile::copy(live + QStringLiteral("-journal"), path + QStringLiteral("-journal")));
    writer.RollbackTransaction();
    writer.Close();
    return path;
}

}  // namespace test
