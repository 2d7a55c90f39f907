#include "common/MemberLockFile.h"

#include "common/MainLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

QString MemberLockFileName() {
    QString name = GetMainLanguage()->Strings.UUIDStringForMutexName;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.')))
        name = CMainLanguage::BuiltIn().Strings.UUIDStringForMutexName;
    return name + QStringLiteral(".lock");
}

QString MemberLockFileIn(const QString& folder) { return QDir(folder).filePath(MemberLockFileName()); }

bool IsLockFileHeld(const QString& lockPath) {
    if (!QFileInfo::exists(lockPath))
        return false;
    QLockFile probe(lockPath);
    // No age limit, as the holder sets none: only a holder whose process is gone makes the lock stale.
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}
