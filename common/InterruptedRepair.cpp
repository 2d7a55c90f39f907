/*
 * Looks for a file named like a backup of the store, in the store's own folder, that shares its
 * device and inode numbers, which means both names lead to one file.
 */
#include "common/InterruptedRepair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

const char16_t kRepairInterruptedText[] =
    u"上次对数据库的修复没有完成，为免数据受损，现在不能打开该数据库。请再次运行 Mendora 修复该数据库，完成后再登录。";

bool IsRepairSwapUnfinished(const QString& storePath) {
    struct stat store {};
    // Only a file with a second name can be its own backup.
    if (::stat(QFile::encodeName(storePath).constData(), &store) != 0 || store.st_nlink < 2)
        return false;
    const QFileInfo info(storePath);
    const QString fileName = info.fileName();
    // Cuts at the last dot: "a.b.db" searches for "Backup_a.b*.db".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString prefix = QStringLiteral("Backup_") + (dot < 0 ? QString() : fileName.left(dot));
    const QDir folder = info.absoluteDir();
    const QStringList entries = folder.entryList({prefix + QStringLiteral("*.db")}, QDir::Files | QDir::Hidden);
    // The pattern for "a.db" also matches "Backup_ab.db", another store's backup; comparing inodes
    // rules it out.
    for (const QString& entry : entries) {
        struct stat backup {};
        if (::stat(QFile::encodeName(folder.filePath(entry)).constData(), &backup) == 0 &&
            backup.st_dev == store.st_dev && backup.st_ino == store.st_ino)
            return true;
    }
    return false;
}
