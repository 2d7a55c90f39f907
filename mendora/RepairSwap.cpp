#include "mendora/RepairSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

const char16_t kRenameFailedText[] = u"数据库文件重命名失败！";

namespace {

SwapProbe g_swapProbe;

void Reach(ESwapStep step) {
    if (g_swapProbe)
        g_swapProbe(step);
}

bool SyncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// A rename is on the disk once its folder is synced.
bool SyncFolderOf(const QString& path) { return SyncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY); }

bool RenameOver(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace

void InstallSwapProbe(SwapProbe probe) { g_swapProbe = std::move(probe); }

SRepairPaths RepairPathsFor(const QString& source) {
    const QFileInfo info(source);
    const QString fileName = info.fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString name = dot < 0 ? QString() : fileName.left(dot);
    const QString folder = source.left(source.size() - fileName.size());
    return {source, folder + name + QStringLiteral("_RecoverTemp.db"),
            folder + QStringLiteral("Backup_") + name + QStringLiteral(".db"),
            folder + name + QStringLiteral("_RecoverCopy.db")};
}

QString BackupPartOf(const SRepairPaths& paths) { return paths.Backup + QStringLiteral(".new"); }

QString JournalOf(const QString& databasePath) { return databasePath + QStringLiteral("-journal"); }

bool SyncFile(const QString& path) { return SyncPath(path, O_RDONLY); }

bool CopyFileSynced(const QString& from, const QString& to) {
    const QString partial = to + QStringLiteral("-part");
    QFile::remove(partial);
    QFile source(from);
    QFile target(partial);
    bool copied = source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly | QIODevice::Truncate);
    while (copied && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        copied = !block.isEmpty() && target.write(block) == block.size();
    }
    copied = copied && target.flush();
    target.close();
    copied = copied && SyncFile(partial) && RenameOver(partial, to) && SyncFolderOf(to);
    if (!copied)
        QFile::remove(partial);
    return copied;
}

ESwapResult SwapRepairedDatabase(const SRepairPaths& paths, const std::function<bool(const QString&)>& askRetry) {
    const QString sourceJournal = JournalOf(paths.Source);
    const QString backupJournal = JournalOf(paths.Backup);
    bool backedUp = false;
    while (!backedUp) {
        // The journal of an earlier backup would roll the new backup back into the earlier one's pages.
        backedUp = SyncFile(paths.Temp) && CopyFileSynced(paths.Source, BackupPartOf(paths));
        if (backedUp) {
            Reach(ESwapStep::BackupWritten);
            backedUp = (!QFileInfo::exists(backupJournal) || QFile::remove(backupJournal)) &&
                       RenameOver(BackupPartOf(paths), paths.Backup) && SyncFolderOf(paths.Backup);
        }
        if (!backedUp) {
            QFile::remove(BackupPartOf(paths));
            if (!askRetry || !askRetry(QString::fromUtf16(kRenameFailedText))) {
                QFile::remove(paths.Temp);
                return ESwapResult::Failed;
            }
        }
    }
    // A journal beside the old file belongs to it: it goes with the backup, so it is never rolled into
    // the repaired file that takes the path.
    Reach(ESwapStep::BackupInPlace);
    const bool hadJournal = QFileInfo::exists(sourceJournal);
    if (hadJournal && !RenameOver(sourceJournal, backupJournal)) {
        QFile::remove(paths.Temp);
        return ESwapResult::Failed;
    }
    if (hadJournal)
        Reach(ESwapStep::JournalMoved);
    if (!RenameOver(paths.Temp, paths.Source)) {
        if (hadJournal)
            RenameOver(backupJournal, sourceJournal);
        QFile::remove(paths.Temp);
        return ESwapResult::Failed;
    }
    SyncFolderOf(paths.Source);
    Reach(ESwapStep::Swapped);
    return ESwapResult::Swapped;
}
