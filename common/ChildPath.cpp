#include "common/ChildPath.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString WithSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

}  // namespace

QString FindChildPath(const QString& folder, const QString& name) {
    const QString base = WithSeparator(folder);
    const QString exact = base + name;
    if (name.isEmpty() || QFileInfo::exists(exact))
        return exact;
    // QDir sorts by name, so the same entry is found on every call when several differ only in case.
    const QStringList entries =
        QDir(base.isEmpty() ? QStringLiteral(".") : base)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return base + entry;
    }
    return exact;
}

QString FindChildFolder(const QString& folder, const QString& name) { return FindChildPath(folder, name) + u'/'; }
