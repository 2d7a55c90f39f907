/*
 * Frees space for a member by deleting pictures that no goods refer to and then compacting the
 * store. Run first gathers the names in use, from the store and from the older stores set aside
 * beside it, then walks the picture folder, then compacts. The names must be complete before the
 * first deletion, because a removed file is not kept anywhere. Deletion takes the progress to 50
 * and compaction to 100.
 */
#include "maintenance/DataCompression.h"

#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "maintenance/DBInOutRules.h"
#include "maintenance/OldGoodsLayout.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

// The file names the program gives its pictures: a 32-character name and ".zvi".
constexpr qsizetype kPictureFileNameLength = 36;

}  // namespace

CDataCompression::CDataCompression(CUserDB& store, QString pictureFolder, const std::atomic<bool>& cancel,
                                   SReports reports)
    : m_store(store), m_pictureFolder(std::move(pictureFolder)), m_cancel(cancel), m_reports(std::move(reports)) {
    if (!m_pictureFolder.endsWith(u'/'))
        m_pictureFolder += u'/';
}

void CDataCompression::LoadUsedNames() {
    std::unordered_set<QString> pictures;
    std::unordered_set<QString> previews;
    // An exception from these two reads is not caught here, so it leaves Run before any file has
    // been touched.
    m_store.GetAllPicNames(pictures);
    m_store.GetAllVideoPreviewNames(previews);
    m_usedNames = std::move(pictures);
    m_usedNames.insert(previews.begin(), previews.end());
    m_keepEveryPicture = false;
    for (const QString& path : SetAsideStorePaths(m_store.GetDatabasePath())) {
        try {
            // A connection of its own under the stores' page transform, closed when it goes.
            const sqlite3xx::SQLite3Database setAside(path);
            ReadOldPictureNames(setAside, m_usedNames);
        } catch (const CXException&) {
            // What it names is unknown: deleting could take pictures its goods still need.
            m_keepEveryPicture = true;
        }
    }
}

bool CDataCompression::IsPicNameUsed(const QString& name) const { return m_usedNames.count(name) > 0; }

void CDataCompression::Report(double progress) {
    const int32_t percent = int32_t(progress);
    // Fractions are cut off and repeats dropped, so the callback hears of each whole percent once,
    // not of every file.
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    if (m_reports.percent)
        m_reports.percent(percent);
}

void CDataCompression::DeleteUnusedPictures(SCompressionOutcome& outcome) {
    QStringList files;
    CollectPictureFiles(m_pictureFolder, files);
    double progress = 0;
    // Each kept picture moves the bar by an equal share of 50: with 200 names in use a step is
    // 0.25, and 40 kept files make 10 percent. The cap below is needed because more files than
    // names may be kept when an old store could not be read.
    const double step = m_usedNames.empty() ? 0 : 50.0 / double(m_usedNames.size());
    for (const QString& file : files) {
        // Cancel is looked at between files; what was deleted before stays deleted and counted.
        if (m_cancel) {
            outcome.Cancelled = true;
            return;
        }
        // Files whose names have another length are not the program's pictures and are left alone.
        if (file.size() != kPictureFileNameLength)
            continue;
        const QString name = file.left(file.lastIndexOf(u'.'));
        if (m_keepEveryPicture || IsPicNameUsed(name)) {
            progress += step;
            Report(std::min(progress, 50.0));
            continue;
        }
        const QString path = m_pictureFolder + file;
        if (!QFileInfo(path).isFile())
            continue;
        if (QFile::remove(path))
            ++outcome.DeletedFiles;
        else
            ++outcome.FailedDeletions;
    }
    Report(50);
}

void CDataCompression::CompactStore(SCompressionOutcome& outcome) {
    if (m_cancel) {
        outcome.Cancelled = true;
        return;
    }
    if (m_reports.compactionStarted)
        m_reports.compactionStarted();
    try {
        m_store.Compact();
        outcome.Compacted = true;
    } catch (const CXException& exception) {
        // The failure is returned as text and not thrown, so the caller still receives the
        // deletion counts.
        outcome.CompactionError = StoreFailureReason(exception);
    }
    Report(100);
}

SCompressionOutcome CDataCompression::Run() {
    SCompressionOutcome outcome;
    LoadUsedNames();
    DeleteUnusedPictures(outcome);
    if (!outcome.Cancelled)
        CompactStore(outcome);
    return outcome;
}
