#pragma once
// Running a repair job in a test and looking at what it left.

#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "mendora/RepairJob.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>

namespace test {

struct SRepairRun {
    SRepairResult Result;
    int64_t RowCopiedCalls = 0;
    int64_t RowFailedCalls = 0;
    bool TotalsCounted = false;
    int TotalsCalls = 0;
    QStringList RetryQuestions;
};

// Runs a job on `path` on this thread; `askRetry` answers the swap's question (no question: give up).
inline SRepairRun RunRepair(const QString& path, std::function<bool(const QString&)> askRetry = {},
                            const std::function<void(CRepairJob&)>& onTotals = {}) {
    SRepairRun run;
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

inline QStringList FolderEntries(const QString& folder) {
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.sort();
    return entries;
}

inline QString IntegrityOf(const QString& path, DbPageTransform transform) {
    SetPageCodec(transform);
    sqlite3xx::SQLite3Database db(path);
    const QString answer = db.Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString();
    db.Close();
    SetPageCodec(nullptr);
    return answer;
}

}  // namespace test
