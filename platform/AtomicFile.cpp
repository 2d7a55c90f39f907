#include "platform/AtomicFile.h"

#include "platform/FileIo.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool AtomicWriteFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return false;
    QByteArray temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;

    struct stat existing {};
    const mode_t mode = ::stat(target.constData(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAllBytes(fd, bytes.constData(), static_cast<size_t>(bytes.size())) &&
              ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

}  // namespace platform
