#include "platform/FileIo.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <linux/magic.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace platform {

bool WriteAllBytes(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadWholeFile(const QString& path, QByteArray& bytes, qsizetype sizeHint) {
    bytes.clear();
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // A byte more than the hint: the read that fills the file's size does not fill the buffer, and the next
    // one finds the end.
    bytes.resize(std::max<qsizetype>(sizeHint + 1, 4096));
    qsizetype size = 0;
    bool ok = true;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + size, static_cast<size_t>(bytes.size() - size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        size += got;
    }
    ::close(fd);
    bytes.resize(ok ? size : 0);
    return ok;
}

namespace {

// How far a file's last change must lie behind the moment its stamp is taken for the stamp to have settled:
// more than the coarsest tick of a file system's times (two seconds), with room for the system's clock to
// have been read a tick late.
constexpr int64_t kSettledAfterNs = 3'000'000'000;

int64_t Nanoseconds(const struct timespec& time) { return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

}  // namespace

bool ReadFileStamp(const QString& path, SFileStamp& stamp, bool& settled) {
    settled = false;
    const QByteArray name = QFile::encodeName(path);
    struct stat state {};
    if (::stat(name.constData(), &state) != 0)
        return false;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    stamp.Device = uint64_t(state.st_dev);
    stamp.Inode = uint64_t(state.st_ino);
    stamp.Size = int64_t(state.st_size);
    stamp.WrittenNs = Nanoseconds(state.st_mtim);
    stamp.ChangedNs = Nanoseconds(state.st_ctim);
    // A time ahead of the clock (a clock set back since) never settles: the stamp is not trusted.
    settled = Nanoseconds(now) - std::max(stamp.WrittenNs, stamp.ChangedNs) > kSettledAfterNs;
    return true;
}

bool ChangesAreNoticedLocally(const QString& folder) {
    struct statfs system {};
    if (::statfs(QFile::encodeName(folder).constData(), &system) != 0)
        return false;
    // The file systems whose files another machine (or a process behind a user-space file system) writes.
    switch (static_cast<unsigned long>(system.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case 0x47504653UL:  // GPFS
    case 0x0BD00BD0UL:  // Lustre
        return false;
    default:
        return true;
    }
}

}  // namespace platform
