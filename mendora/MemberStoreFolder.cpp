/*
 * Tries ever narrower fallbacks on disk without creating anything; a member name becomes a path
 * only after IsUsableFolderName accepts it.
 */
#include "mendora/MemberStoreFolder.h"

#include "common/AppPathes.h"

#include <QDir>
#include <QFileInfo>

QString MemberStoreFolder(const CAppPathes& pathes, const QString& lastLoginUser) {
    const QDir users(pathes.UsersFolder);
    if (!users.exists())
        return QString();
    if (IsUsableFolderName(lastLoginUser) && QFileInfo(pathes.GetUserFolder(lastLoginUser)).isDir())
        return pathes.GetUserFolder(lastLoginUser);
    const QStringList members = users.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (members.size() == 1 && IsUsableFolderName(members.front()))
        return pathes.GetUserFolder(members.front());
    // Reached with no member folder, with several, or with a single one whose name is unusable.
    return pathes.UsersFolder;
}
