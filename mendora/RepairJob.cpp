// The repair job: one at a time in a process, its work files cleared before and after, and the run's
// order of steps from the checks and the private copy to the swap (see RepairJob.h; the steps are in the
// files RepairRun.h names). Run on the repair worker thread.

#include "mendora/RepairJob.h"

#include "common/MemberLockFile.h"
#include "common/XException.h"
#include "mendora/LostHeader.h"
#include "mendora/RepairRun.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

// The page transform is process-wide: one job at a time.
std::mutex g_jobLock;

}  // namespace

namespace repairrun {

SRepairResult CRepairRun::Run() {
    const QFileInfo source(m_paths.Source);
    if (!source.isFile() || source.size() == 0)
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    if (IsLockFileHeld(MemberLockFileIn(source.absolutePath())))
        return End(ERepairOutcome::Failed, Text(kMainProgramRunningText));
    // The space the whole repair needs is asked for first: a repair that fills the disk half-way would
    // only fail later.
    const QString folder = source.absolutePath();
    const qint64 needed = RepairSpaceNeeded(m_paths.Source);
    if (IsDiskFull(folder, needed))
        return End(ERepairOutcome::Failed, DiskFullMessage(needed, FreeSpaceIn(folder)));
    // The private copy: a hot journal beside the original is rolled back into the copy, never into the
    // original, and no lock of the repair touches the original.
    const auto copyFailed = [&] {
        return End(ERepairOutcome::Failed, IsDiskFull(folder, needed) ? DiskFullMessage(needed, FreeSpaceIn(folder))
                                                                      : Text(kFolderNotWritableText));
    };
    m_progress.Begin(ERepairStep::Copy);
    const qint64 sourceSize = source.size();
    if (!CopyFileReporting(m_paths.Source, m_paths.Copy,
                           [this, sourceSize](qint64 copied) { m_progress.Advance(copied, sourceSize); }))
        return copyFailed();
    m_form = DetectDbFileForm(m_paths.Copy);
    if (!RestoreFirstPageForm(m_paths.Copy, m_form))
        return copyFailed();
    // A hot journal is rolled back only when it is this file's: another file's page images would replace
    // sound pages. One that is not stays beside the file, and goes with the backup unapplied.
    const QString journal = JournalOf(m_paths.Source);
    if (QFileInfo::exists(journal)) {
        const EJournalFit fit = HotJournalFit(m_paths.Copy, m_form, journal, &m_result.JournalTorn);
        if (fit == EJournalFit::Foreign) {
            m_result.JournalTorn = false;
            m_result.JournalSetAside = true;
        } else {
            if (!QFile::copy(journal, JournalOf(m_paths.Copy)))
                return copyFailed();
            QFile::setPermissions(JournalOf(m_paths.Copy), QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    if (m_form == EDbFileForm::Unknown) {
        // No header of either form: the first page is gone. The pages after it still tell the form and
        // the page size; the schema is then rebuilt from the pages.
        m_form = RebuildLostHeader(m_paths.Copy);
        m_headerRebuilt = m_form != EDbFileForm::Unknown;
    } else {
        m_recordedPages = RecordedPageCount(m_paths.Copy, m_form);
        m_firstPageSeal = FirstPageSeal(m_paths.Copy, m_form);
    }
    if (m_form == EDbFileForm::Unknown || !MendDbHeader(m_paths.Copy, m_form))
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    // The schema is read, or rebuilt from the pages, and the trees are walked and every page read once.
    m_progress.Begin(ERepairStep::Scan);
    // A schema SQLite cannot read can keep the file from opening at all: the pages are read then.
    bool sourceOpen = true;
    try {
        m_source = OpenRepairDatabase(m_paths.Copy, m_form, ERepairOpen::Damaged);
    } catch (const CXException&) {
        sourceOpen = false;
    }
    try {
        m_target = OpenRepairDatabase(m_paths.Temp, m_form);
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    }
    if (!(sourceOpen && !m_headerRebuilt && ReadSchema() && SchemaReadWhole()) && !RebuildSchema()) {
        if (m_cancel.load())
            return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
        return End(ERepairOutcome::Failed, Text(sourceOpen ? kSchemaDamagedText : kUnrecognisedFileText));
    }
    m_result.SchemaRebuilt = m_schemaRebuilt;
    WalkPages();
    try {
        if (m_schemaRebuilt)
            CopyHeaderSettings();
        else
            CopyFileSettings();
        MakeTables();
        if (m_schemaRebuilt)
            FindLostRoots();
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    }
    // Without a readable schema SQLite reads no table: the rows come from the pages alone.
    if (m_schemaRebuilt) {
        m_progress.Skip(ERepairStep::Count);
        m_progress.Skip(ERepairStep::Rows);
    }
    m_progress.Begin(ERepairStep::Count);
    int64_t total = 0;
    const bool counted = !m_schemaRebuilt && CountTables(total);
    // The copies by rowid go by the pages of the tables' trees, which are known whether or not the rows
    // could be counted.
    for (const STableCopy& table : m_tables)
        m_pagesToCopy += m_schemaRebuilt ? 0 : m_reader.TreePages(table.Root);
    if (m_callbacks.Totals)
        m_callbacks.Totals(counted, total);
    ReadIndexedRowids();
    if (m_cancel.load())
        return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
    try {
        m_progress.Begin(ERepairStep::Rows);
        for (auto it = m_tables.rbegin(); it != m_tables.rend() && !m_schemaRebuilt; ++it) {
            m_target.BeginTransaction();
            const ECopyEnd end = CopyRows(*it);
            if (end == ECopyEnd::Cancelled) {
                m_target.RollbackTransaction();
                return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
            }
            if (end == ECopyEnd::WriteFailed)
                return End(ERepairOutcome::Failed, WriteFailedMessage());
            m_target.CommitTransaction();
            m_pagesCopied += m_reader.TreePages(it->Root);
            m_progress.Advance(m_pagesCopied, m_pagesToCopy);
        }
        if (!m_schemaRebuilt)
            CopySequence();
        if (!ReadUnreachedRows())
            return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
        MakeLaterObjects();
        // The losses are known once every row is in: the goods they take are marked in the new file.
        ListLosses();
        MarkGoodsToFetchAgain();
        m_progress.Finish();
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, WriteFailedMessage());
    }
    m_pageInserts.clear();
    m_lostAndFoundInserts.clear();
    try {
        if (m_source.IsOpen())
            m_source.Close();
        m_target.Close();
    } catch (const CXException&) {
        return End(ERepairOutcome::Failed, Text(kUnrecognisedFileText));
    }
    // Everything is read: the private copy goes before the backup is written, so the two never take
    // space at once.
    m_reader.Close();
    QFile::remove(m_paths.Copy);
    QFile::remove(JournalOf(m_paths.Copy));
    if (m_readerOpen) {
        m_result.BrokenSealPages = m_reader.BrokenSealPages();
        m_result.UnsealedPages = m_reader.UnsealedPages();
        m_result.RebuiltIndexes = RebuiltIndexes();
        // Page 1 as it lay before its header was mended: another program's copy (a `.backup`) rewrites its
        // header, and a store without checksums has none to check, which the seller is told either way.
        if (m_reader.PagesSealed()) {
            m_result.BrokenSealPages += m_firstPageSeal == EFirstPageSeal::Broken ? 1 : 0;
            m_result.UnsealedPages += m_firstPageSeal == EFirstPageSeal::Zeros ? 1 : 0;
        } else if (m_firstPageSeal == EFirstPageSeal::NotSealed && m_reader.UnsealedPages() == 0) {
            m_result.WithoutChecksums = true;
        }
    }
    // Lost pages and sectors explain SQLite's errors and their rows are left out; errors without such a
    // cause, or pages found changed, mean bytes were changed where nothing tells which rows hold them.
    m_result.MaybeChanged =
        m_result.JournalTorn || m_changedRows > 0 ||
        (m_readerOpen && (m_reader.GarbledPages() > 0 || (m_damageReadPast && !m_reader.FoundLostBytes())));
    if (m_cancel.load())
        return End(ERepairOutcome::Cancelled, Text(kRepairCancelledText));
    if (SwapRepairedDatabase(m_paths, m_callbacks.AskRetry) != ESwapResult::Swapped) {
        const QString folder = QFileInfo(m_paths.Backup).absolutePath();
        const qint64 size = QFileInfo(m_paths.Source).size();
        return End(ERepairOutcome::Failed,
                   IsDiskFull(folder, size) ? DiskFullMessage(size, FreeSpaceIn(folder)) : Text(kSwapFailedText));
    }
    return End(ERepairOutcome::Done, RepairDoneMessage(m_result));
}

}  // namespace repairrun

CRepairJob::CRepairJob(const QString& source, SRepairCallbacks callbacks)
    : m_paths(RepairPathsFor(source)), m_callbacks(std::move(callbacks)) {}

SRepairResult CRepairJob::Run() {
    const std::lock_guard<std::mutex> jobLock(g_jobLock);
    const auto removeWorkFiles = [this] {
        const QString backupPart = BackupPartOf(m_paths);
        for (const QString& path : {m_paths.Copy, JournalOf(m_paths.Copy), m_paths.Temp, JournalOf(m_paths.Temp),
                                    backupPart, backupPart + QStringLiteral("-part")})
            QFile::remove(path);
    };
    // Leftovers of an earlier run that ended before it could clean up; the old file's own journal first
    // goes back beside it when that run stopped in the middle of its swap.
    removeWorkFiles();
    if (!RestoreInterruptedSwap(m_paths)) {
        SRepairResult failed;
        failed.Message = QString::fromUtf16(kSwapFailedText);
        return failed;
    }
    SRepairResult result;
    {
        repairrun::CRepairRun run(m_paths, m_callbacks, m_cancel);
        result = run.Run();
    }
    removeWorkFiles();
    return result;
}
