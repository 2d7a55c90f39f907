#pragma once
// One repair of one damaged database file: every row that can still be read comes into a fresh file
// that takes the damaged file's place, and the damaged file's bytes stay beside it as a numbered backup
// (RepairSwap.h), never over an earlier one.
//
// The job reads a private copy of the file (and of its journal), so nothing it does writes or locks the
// original. The file's schema is outside input: each CREATE is replayed alone under an authorizer that
// allows only the creation of that row's own object, tables before the rows, indexes, views and
// triggers after them. Rows are copied by rowid with their values bound as stored; rows the b-trees no
// longer lead to are read from the pages (mendora/PageReader.h) into their table, or into a lost-and-
// found table when nothing tells which table they belong to.
//
// Run on a worker thread; jobs of one process run one after another (the page transform is
// process-wide). Cancel may be called from any thread. The callbacks run on the worker thread.

#include "database/RefetchMarks.h"
#include "mendora/RepairSwap.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// The texts the job ends with.
extern const char16_t kRepairDoneText[];          // done, no row lost
extern const char16_t kSchemaDamagedText[];       // neither the schema table nor its rows can be read
extern const char16_t kWriteFailedText[];         // the new file cannot be written
extern const char16_t kSwapFailedText[];          // the new file could not take the old one's place
extern const char16_t kUnrecognisedFileText[];    // not a database file of either form
extern const char16_t kMainProgramRunningText[];  // the member's lock is held
extern const char16_t kFolderNotWritableText[];   // no file can be made beside the source
extern const char16_t kRepairCancelledText[];

struct SRepairCallbacks {
    // Once, after the schema is copied: whether every table could be counted, and the rows counted.
    std::function<void(bool counted, int64_t total)> Totals;
    // The share of the whole job done, `done` of `total` (the same in every call), from the first byte of
    // the private copy to the last index made again, whether or not the rows could be counted: first with
    // 0, then each time it grows, last with `total` (mendora/RepairProgress.h tells the steps).
    std::function<void(int64_t done, int64_t total)> Progress;
    // Per row read into the new file, and per row that could not be read or written.
    std::function<void()> RowCopied;
    std::function<void()> RowFailed;
    // The backup could not be made: the text says why; true to try again.
    std::function<bool(const QString& text)> AskRetry;
};

enum class ERepairOutcome { Done, Cancelled, Failed };

// What a table lost: the rows its own b-tree held in the damaged file (-1 when they could not be
// counted; deleted rows a stale page brought back, which no sound index holds, not among them), the rows
// of it in the new file, and whether its copy by rowid was cut off after too many
// failures in a row with no page of it read after.
struct STableLoss {
    QString Table;  // the table's name in the file
    int64_t Before = -1;
    int64_t Recovered = 0;
    int64_t Lost = 0;  // Before - Recovered, -1 when Before is not known
    bool CutOff = false;
    // Rows of the table put into the lost-and-found table rather than back into it (their overflow chain
    // met a page gone or changed, their leaf's seal failed): not among Recovered, nor among Lost.
    int64_t KeptApart = 0;
};

struct SRepairResult {
    ERepairOutcome Outcome = ERepairOutcome::Failed;
    QString Message;  // the text shown at the end: one of the texts above, for Done with the losses named
    int64_t Copied = 0;
    int64_t Failed = 0;
    int64_t FromPages = 0;      // of Copied, the rows read from pages the b-trees no longer lead to
    int64_t LostAndFound = 0;   // of FromPages, the rows put into the lost-and-found table
    QString LostAndFoundTable;  // its name in the repaired file (lost_and_found unless a table has that name)
    // Of LostAndFound: rows of pages whose checksum failed, whose cells and values decoded soundly (they
    // may have been changed), and rows that the table's sound indexes do not hold (deleted rows a stale
    // page brought back).
    int64_t ChangedKeptApart = 0;
    int64_t StaleKeptApart = 0;
    // Of LostAndFound: rows whose overflow chain met a page gone or whose seal failed, as far as they read;
    // rows a sound index of their table holds under other values (an older version of the row, or of the
    // index).
    int64_t IncompleteKeptApart = 0;
    int64_t ContradictedKeptApart = 0;
    // Pages whose checksum failed, and pages written without one by a writer that knows no checksums
    // (SQLite's own tools): read as the pages of a store without checksums are, and said so.
    int64_t BrokenSealPages = 0;
    int64_t UnsealedPages = 0;
    // The store carries no checksums at all (made before they were): nothing read could be checked.
    bool WithoutChecksums = false;
    QStringList RebuiltIndexes;    // indexes whose trees were damaged, made anew from the rows
    bool SchemaRebuilt = false;    // the schema table could not be read and was rebuilt (mendora/SchemaRecovery.h)
    bool JournalSetAside = false;  // the hot journal beside the file was another file's: not rolled back
    bool JournalTorn = false;      // the hot journal lost records: the rollback could not undo every change
    // Damage was read past (SQLite met errors in the trees, or the journal was torn): rows that came back
    // may hold bytes the damage changed.
    bool MaybeChanged = false;
    std::vector<STableLoss> Losses;
    QStringList SchemaLosses;  // indexes, views and triggers that could not be made again
    // Of a goods store: the goods whose SKU, picture or video rows did not all come back, marked to be
    // fetched again before any of them is sent (database/RefetchMarks.h); the tables whose lost rows no
    // sound index tells the goods of, for which every goods with an item was marked; and the goods rows
    // that did not come back, as the sound index of their titles tells (the first few titles).
    SRefetchMarking Refetch;
    QStringList RefetchUnattributed;
    int64_t GoodsGone = 0;
    QStringList GoodsGoneTitles;
};

class CRepairJob {
public:
    CRepairJob(const QString& source, SRepairCallbacks callbacks);

    // After this many failures in a row, queries that fail included, a table's copy ends.
    static constexpr int64_t kFailureLimit = 1000;

    SRepairResult Run();
    void Cancel() { m_cancel.store(true); }
    bool IsCancelled() const { return m_cancel.load(); }

    const SRepairPaths& Paths() const { return m_paths; }

private:
    SRepairPaths m_paths;
    SRepairCallbacks m_callbacks;
    std::atomic<bool> m_cancel{false};
};

// The end message of a repair that finished: "修复已完成！" alone when nothing was lost, else followed by
// each table that lost rows, with its rows before and after, and each object that could not be made again.
QString RepairDoneMessage(const SRepairResult& result);
