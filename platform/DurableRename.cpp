/*
 * Flushes the source file, renames it, then flushes the target's folder through the same helper;
 * false from that last step leaves the rename done.
 */
#include "platform/DurableRename.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

bool SyncPath(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, so the reason fsync failed is kept across it.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

}  // namespace

bool DurableRename(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (source.isEmpty() || target.isEmpty()) {
        // No system call has failed yet, so errno is set by hand.
        errno = ENOENT;
        return false;
    }
    if (!SyncPath(source, O_RDONLY))
        return false;
    if (::rename(source.constData(), target.constData()) != 0)
        return false;
    return SyncPath(QFile::encodeName(QFileInfo(to).absolutePath()), O_RDONLY | O_DIRECTORY);
}

}  // namespace platform
