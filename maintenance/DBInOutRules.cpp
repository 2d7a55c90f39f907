/*
 * Works out the paths used by import and backup, and checks what the seller chose in the path
 * dialog. PathFolder is the base of the rest: backup folder, safety copy names and the search for
 * copies all split a path with it. NewSafetyCopyPath and SetAsideStorePaths must agree on one name
 * form, since the second finds what the first has named.
 */
#include "maintenance/DBInOutRules.h"

#include "common/AppPathes.h"
#include "common/ChildPath.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

QString GetUserDbPath(const QString& nick) {
    return CAppPathes::instance().GetUserFolder(nick) + QStringLiteral("User4.db");
}

QString PathFolder(const QString& path) {
    // The later of the two separators wins, so mixed paths work: "D:\a/b.db" gives "D:\a".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(slash);
}

QString BackupPicturesFolder(const QString& backupPath) { return PathFolder(backupPath) + QStringLiteral("/images/"); }

QString NewSafetyCopyPath(const QString& storePath) {
    const QString folder = PathFolder(storePath);
    // The extra 1 skips the separator: for "D:/m/User4.db" the folder has 4 characters and the
    // name starts at 5.
    const QString fileName = storePath.mid(folder.size() + 1);
    return folder + u'/' + NewUuidText() + fileName;
}

QStringList SetAsideStorePaths(const QString& storePath) {
    const QString folder = PathFolder(storePath);
    const QString fileName = storePath.mid(folder.size() + 1);
    // The wildcard below also matches the live store itself and names such as "oldUser4.db". This
    // pattern keeps only those with exactly 32 upper-case hexadecimal digits in front, and the
    // escape makes the dot literal.
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{32}") + QRegularExpression::escape(fileName) + u'$');
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*") + fileName}, QDir::Files, QDir::Name)) {
        if (form.match(name).hasMatch())
            paths << folder + u'/' + name;
    }
    return paths;
}

namespace {

// The folder as an absolute, clean path without a trailing separator, for comparisons.
QString CleanFolder(const QString& folder) {
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    while (clean.size() > 1 && clean.endsWith(u'/'))
        clean.chop(1);
    return clean;
}

bool IsInsideFolder(const QString& folder, const QString& memberFolder) {
    const QString inner = CleanFolder(folder);
    const QString outer = CleanFolder(memberFolder);
    if (outer.isEmpty() || inner.isEmpty())
        return false;
    // The added slash stops a neighbour with the same beginning from matching: "D:/data/abc2" is
    // not inside "D:/data/abc", while "D:/data/abc/x" is.
    return inner.compare(outer, Qt::CaseInsensitive) == 0 || inner.startsWith(outer + u'/', Qt::CaseInsensitive);
}

}  // namespace

// The checks run from general to specific and stop at the first refusal, so the seller sees one
// message at a time. The extension matters only for a replace: "goods.DB" passes and "goods.bak"
// is refused.
EInOutRefusal CheckInOutChoice(const SInOutChoice& choice) {
    const QString path = choice.path.trimmed();
    if (path.isEmpty())
        return EInOutRefusal::EmptyPath;
    const QString folder = PathFolder(path);
    if (IsInsideFolder(folder, choice.memberFolder))
        return EInOutRefusal::MemberFolder;
    // "Images" is the same folder as "images" to the systems the backups travel to.
    if (choice.checkImages && QFileInfo::exists(FindChildPath(folder, QStringLiteral("images"))))
        return EInOutRefusal::ImagesFolderExists;
    if (choice.import) {
        if (!choice.merge && !choice.replace)
            return EInOutRefusal::NoImportChoice;
        if (choice.replace) {
            const qsizetype dot = path.lastIndexOf(u'.');
            if (dot > 0 && path.mid(dot + 1).compare(QStringLiteral("db"), Qt::CaseInsensitive) != 0)
                return EInOutRefusal::NotDbFile;
        }
    }
    return EInOutRefusal::None;
}

QString InOutRefusalMessage(EInOutRefusal refusal) {
    const auto catalogue = GetMainLanguage();
    const SMessageTexts& messages = catalogue->Messages;
    switch (refusal) {
    case EInOutRefusal::EmptyPath:
        return messages.ShouldNotEmptyPath;
    case EInOutRefusal::MemberFolder:
        return messages.ShouldNotCurrentPath;
    case EInOutRefusal::ImagesFolderExists:
        return messages.ShouldNotImagePath;
    case EInOutRefusal::NoImportChoice:
        return messages.ChoiseCombOrInst;
    case EInOutRefusal::NotDbFile:
        return messages.ShouldConDbPostfix;
    case EInOutRefusal::None:
        break;
    }
    return QString();
}
