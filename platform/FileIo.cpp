#include "platform/FileIo.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

}  // namespace platform
