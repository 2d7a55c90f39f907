/*
 * Asks the kernel for the running program's path on each call by reading the /proc/self/exe link.
 */
#include "platform/ModulePath.h"

#include <unistd.h>

#include <QFile>
#include <climits>

namespace platform {

QString ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long path silently, so a completely filled buffer counts as failure.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof buffer))
        return QString();
    return QFile::decodeName(QByteArray(buffer, length));
}

}  // namespace platform
