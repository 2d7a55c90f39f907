#include "app/core/dataservice/PictureFileAccess.h"

#include "common/AppPathes.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <set>

namespace {

std::mutex g_sessionLock;
std::set<QString>& SessionFiles() {
    static std::set<QString> files;
    return files;
}

// The file's path with every link, "." and ".." resolved; empty when it names no existing file.
QString CanonicalFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute())
        return QString();
    return info.canonicalFilePath();
}

bool StartsWithFolder(const QString& path, QString folder) {
    if (folder.isEmpty())
        return false;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return path.startsWith(folder);
}

}  // namespace

void AllowSessionPictureFile(const QString& path) {
    const QString canonical = CanonicalFile(path);
    if (canonical.isEmpty())
        return;
    std::lock_guard<std::mutex> guard(g_sessionLock);
    SessionFiles().insert(canonical);
}

void ClearSessionPictureFiles() {
    std::lock_guard<std::mutex> guard(g_sessionLock);
    SessionFiles().clear();
}

QString ResolveAllowedPictureFile(const QString& nick, const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return QString();
    const QString canonical = CanonicalFile(path);
    if (!canonical.isEmpty()) {
        std::lock_guard<std::mutex> guard(g_sessionLock);
        if (SessionFiles().count(canonical))
            return canonical;
    }
    if (!IsUsableFolderName(nick))
        return QString();
    const CAppPathes& pathes = CAppPathes::instance();
    // Images/ holds its backup folder too.
    for (const QString& folder : {pathes.GetUserImagesFolder(nick), pathes.GetUserAdsFolder(nick)}) {
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty()) {
            if (StartsWithFolder(canonical, canonicalFolder))
                return canonical;
            continue;
        }
        // A missing file of the folder is handed on as written (with "." and ".." worked out), so that
        // reading it reports the missing file; a link cannot lead anywhere through a file that is not there.
        const QString cleaned = QDir::cleanPath(path);
        if (StartsWithFolder(cleaned, QDir::cleanPath(folder)) || StartsWithFolder(cleaned, canonicalFolder))
            return cleaned;
    }
    return QString();
}
