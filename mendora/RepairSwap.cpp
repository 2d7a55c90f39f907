#include "mendora/RepairSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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

// A rename that never replaces what is at `to`: what takes a backup's name must not take an earlier one's.
bool RenameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a link fails where a name is taken, then the old name goes.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST || QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

// Whether both paths name one file (a link), which then holds the same bytes under both names.
bool SameFile(const QString& first, const QString& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether anything is at the path, a dangling link included.
bool Taken(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The number a folder entry gives a backup whose first name is <prefix>.db; -1 for any other entry.
// Only plain decimal numbers count, so one number has one name.
int BackupNumberOfEntry(const QString& entry, const QString& prefix) {
    if (!entry.startsWith(prefix))
        return -1;
    QStringView rest = QStringView(entry).mid(prefix.size());
    for (const QLatin1String end : {QLatin1String(".db"), QLatin1String(".db-journal")}) {
        if (rest == end)
            return 0;
        if (rest.size() <= end.size() + 1 || rest.front() != u'.' || !rest.endsWith(end))
            continue;
        const QStringView digits = rest.mid(1, rest.size() - 1 - end.size());
        if (digits.size() > 9 || digits.front() == u'0')
            continue;
        if (std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return digits.toInt();
    }
    return -1;
}

// Copies the bytes of one open file into another: in the kernel where it can, else through a buffer. A step
// is at most kCopyStep bytes, after each of which `onCopied` learns the bytes copied so far.
constexpr size_t kCopyStep = size_t(1) << 20;

bool CopyBytes(int from, int to, const std::function<void(qint64 copied)>& onCopied = {}) {
    qint64 total = 0;
    const auto advance = [&](qint64 bytes) {
        total += bytes;
        if (onCopied)
            onCopied(total);
    };
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kCopyStep, 0);
        if (copied == 0)
            return true;
        if (copied > 0) {
            advance(copied);
            continue;
        }
        // A file system that cannot copy in the kernel says so before the first byte: the buffer copies.
        const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP;
        if (!unsupported || ::lseek(from, 0, SEEK_CUR) != 0)
            return false;
        break;
    }
    std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        const ssize_t read = ::read(from, buffer.data(), buffer.size());
        if (read == 0)
            return true;
        if (read < 0)
            return false;
        for (ssize_t written = 0; written < read;) {
            const ssize_t step = ::write(to, buffer.data() + written, size_t(read - written));
            if (step <= 0)
                return false;
            written += step;
        }
        advance(read);
    }
}

// The newest backup when it already is this swap's: the old file itself under a second name, with no
// journal of its own. Only a swap stopped after its backup was in place leaves it so; another backup is
// then not needed. Empty when there is none such.
QString ReusableBackup(const SRepairPaths& paths) {
    const QString newest = NewestBackupPath(paths);
    if (newest.isEmpty() || !QFileInfo(newest).isFile() || Taken(JournalOf(newest)))
        return QString();
    return SameFile(paths.Source, newest) ? newest : QString();
}

// Gives the old bytes the name `backup`, which is free: the old file gets it as a second name (a link:
// nothing is copied, and the bytes are synced where they are); a file system without links gets a copy,
// synced before it takes the name. Never replaces anything at `backup`.
bool PlaceBackup(const SRepairPaths& paths, const QString& backup) {
    if (!SyncFile(paths.Source))
        return false;
    Reach(ESwapStep::BackupWritten);
    const QByteArray source = QFile::encodeName(paths.Source);
    if (::link(source.constData(), QFile::encodeName(backup).constData()) == 0)
        return SyncFolderOf(backup);
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
        return false;
    const QString part = BackupPartOf(paths);
    const bool placed = CopyFileSynced(paths.Source, part) && RenameNoReplace(part, backup) && SyncFolderOf(backup);
    QFile::remove(part);
    return placed;
}

}  // namespace

bool RestoreInterruptedSwap(const SRepairPaths& paths) {
    const QString backup = NewestBackupPath(paths);
    if (backup.isEmpty())
        return true;
    const QString sourceJournal = JournalOf(paths.Source);
    const QString backupJournal = JournalOf(backup);
    // Only one file under both names is a swap that stopped: a file that holds the backup's bytes may be
    // a copy the seller put back, and the earlier backup's journal stays with that backup.
    if (Taken(sourceJournal) || !QFileInfo::exists(backupJournal) || !SameFile(paths.Source, backup))
        return true;
    return RenameNoReplace(backupJournal, sourceJournal) && SyncFolderOf(paths.Source);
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

QString BackupPathOf(const SRepairPaths& paths, int number) {
    if (number <= 0)
        return paths.Backup;
    return paths.Backup.chopped(3) + QStringLiteral(".%1.db").arg(number);
}

int NewestBackupNumber(const SRepairPaths& paths) {
    const QFileInfo first(paths.Backup);
    const QString prefix = first.fileName().chopped(3);
    int newest = -1;
    const QStringList entries =
        QDir(first.absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        newest = std::max(newest, BackupNumberOfEntry(entry, prefix));
    return newest;
}

QString NewestBackupPath(const SRepairPaths& paths) {
    const int newest = NewestBackupNumber(paths);
    return newest < 0 ? QString() : BackupPathOf(paths, newest);
}

QString JournalOf(const QString& databasePath) { return databasePath + QStringLiteral("-journal"); }

bool SyncFile(const QString& path) { return SyncPath(path, O_RDONLY); }

bool CopyFileSynced(const QString& from, const QString& to) {
    const QString partial = to + QStringLiteral("-part");
    QFile::remove(partial);
    const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int target =
        source < 0 ? -1
                   : ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool copied = target >= 0 && CopyBytes(source, target) && ::fsync(target) == 0;
    if (target >= 0)
        copied = ::close(target) == 0 && copied;
    if (source >= 0)
        ::close(source);
    copied = copied && RenameOver(partial, to) && SyncFolderOf(to);
    if (!copied)
        QFile::remove(partial);
    return copied;
}

bool CopyFileReporting(const QString& from, const QString& to, const std::function<void(qint64 copied)>& onCopied) {
    const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int target =
        source < 0 ? -1 : ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool copied = target >= 0 && CopyBytes(source, target, onCopied);
    if (target >= 0) {
        copied = ::close(target) == 0 && copied;
        if (!copied)
            QFile::remove(to);
    }
    if (source >= 0)
        ::close(source);
    return copied;
}

ESwapResult SwapRepairedDatabase(const SRepairPaths& paths, const std::function<bool(const QString&)>& askRetry) {
    const QString sourceJournal = JournalOf(paths.Source);
    QString backup;
    bool backedUp = false;
    while (!backedUp) {
        // The repaired file is on the disk before the path depends on it.
        backedUp = SyncFile(paths.Temp);
        if (backedUp) {
            backup = ReusableBackup(paths);
            if (backup.isEmpty()) {
                backup = BackupPathOf(paths, NewestBackupNumber(paths) + 1);
                backedUp = PlaceBackup(paths, backup);
            }
        }
        if (!backedUp) {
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
    Reach(ESwapStep::BackupInPlace);
    // A journal beside the old file belongs to it: it goes with the backup, so it is never rolled into
    // the repaired file that takes the path. Its move is on the disk before that rename: a power cut must
    // never leave the repaired file with the old journal beside it.
    const QString backupJournal = JournalOf(backup);
    const bool hadJournal = Taken(sourceJournal);
    if (hadJournal) {
        if (!RenameNoReplace(sourceJournal, backupJournal)) {
            QFile::remove(paths.Temp);
            return ESwapResult::Failed;
        }
        if (!SyncFolderOf(paths.Source)) {
            RenameNoReplace(backupJournal, sourceJournal);
            QFile::remove(paths.Temp);
            return ESwapResult::Failed;
        }
        Reach(ESwapStep::JournalMoved);
    }
    if (!RenameOver(paths.Temp, paths.Source)) {
        if (hadJournal)
            RenameNoReplace(backupJournal, sourceJournal);
        QFile::remove(paths.Temp);
        return ESwapResult::Failed;
    }
    SyncFolderOf(paths.Source);
    Reach(ESwapStep::Swapped);
    return ESwapResult::Swapped;
}
