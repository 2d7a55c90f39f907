#include "mendora/RepairSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

const char16_t kRenameFailedText[] = u"数据库文件重命名失败！";
const char16_t kDiskFullText[] = u"磁盘空间不足，修复需要数据库文件所在磁盘至少有 %1 MB 可用空间，当前可用 %2 MB。";

namespace {

SwapProbe g_swapProbe;
FreeSpaceProbe g_freeSpaceProbe;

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

bool SameBytes(const QString& first, const QString& second) {
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd()) {
        const QByteArray block = a.read(1 << 20);
        if (block.isEmpty() || block != b.read(block.size()))
            return false;
    }
    return true;
}

}  // namespace

bool RestoreInterruptedSwap(const SRepairPaths& paths) {
    const QString sourceJournal = JournalOf(paths.Source);
    const QString backupJournal = JournalOf(paths.Backup);
    if (QFileInfo::exists(sourceJournal) || !QFileInfo::exists(backupJournal) || !SameBytes(paths.Source, paths.Backup))
        return true;
    return RenameOver(backupJournal, sourceJournal) && SyncFolderOf(paths.Source);
}

void InstallSwapProbe(SwapProbe probe) { g_swapProbe = std::move(probe); }

void InstallFreeSpaceProbe(FreeSpaceProbe probe) { g_freeSpaceProbe = std::move(probe); }

qint64 FreeSpaceIn(const QString& folder) {
    if (g_freeSpaceProbe)
        return g_freeSpaceProbe(folder);
    // Asked of the folder's file system itself: a list of mount points (what Qt reads) may not cover the
    // folder, as in a container whose root is no mount of its own. A space that cannot be told is no
    // reason to refuse the repair: a write that runs out is told when it fails.
    struct statvfs info {};
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return std::numeric_limits<qint64>::max();
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

qint64 RepairSpaceNeeded(const QString& source) {
    const qint64 size = QFileInfo(source).size();
    const qint64 journal = QFileInfo(JournalOf(source)).size();
    // The new file's pages are filled in another order than the old one's: an eighth more for that.
    const qint64 newFile = size + size / 8;
    return std::max(size + journal, size) + newFile;
}

bool IsDiskFull(const QString& folder, qint64 bytes) { return FreeSpaceIn(folder) < bytes; }

QString DiskFullMessage(qint64 needed, qint64 free) {
    constexpr qint64 kMegabyte = 1024 * 1024;
    return QString::fromUtf16(kDiskFullText).arg((needed + kMegabyte - 1) / kMegabyte).arg(free / kMegabyte);
}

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
            // A backup that could not be written for want of space is said so, with the space it needs.
            const QString folder = QFileInfo(paths.Backup).absolutePath();
            const qint64 needed = QFileInfo(paths.Source).size();
            const QString text = IsDiskFull(folder, needed) ? DiskFullMessage(needed, FreeSpaceIn(folder))
                                                            : QString::fromUtf16(kRenameFailedText);
            if (!askRetry || !askRetry(text)) {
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
