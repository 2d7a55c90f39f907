#include "platform/AtomicFile.h"

#include "platform/DurableRename.h"
#include "platform/FileIo.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Whether a file that is there may be replaced. Renaming over a file needs only the folder's write
// permission, so the file's own is checked here: its write bits decide even for root, which the system
// lets write anything, so that a file the seller made read-only stays as it is whoever runs the program.
bool MayReplace(const QByteArray& target, const struct stat& existing) {
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::access(target.constData(), W_OK) == 0;
}

}  // namespace

bool AtomicWriteFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return false;
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && !MayReplace(target, existing)) {
        errno = EACCES;
        return false;
    }
    const mode_t mode = exists ? (existing.st_mode & 07777) : 0644;

    QByteArray temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAllBytes(fd, bytes.constData(), static_cast<size_t>(bytes.size())) &&
              ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // The folder is synced after the rename too: a power cut then leaves the new file, not the old one.
    ok = ok && DurableRename(QFile::decodeName(temporary), path);
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

}  // namespace platform
