#include "shell/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr char kRuntimeFolderVariable[] = "XDG_RUNTIME_DIR";

// Whether the path is a folder of this user that nobody else can enter, reached without a link.
bool IsOwnPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 0777) == 0700;
}

}  // namespace

bool PrepareRuntimeFolder(const QString& folder) {
    if (!qEnvironmentVariableIsEmpty(kRuntimeFolderVariable))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    // Made with no access for others from the start; one already there is taken only when it is such a
    // folder of this user (another user could have made it to watch what the program puts in it).
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!IsOwnPrivateFolder(path))
        return false;
    qputenv(kRuntimeFolderVariable, path);
    return true;
}

bool PrepareRuntimeFolder() {
    return PrepareRuntimeFolder(QDir::tempPath() + QStringLiteral("/quillmate-runtime-") +
                                QString::number(::geteuid()));
}
