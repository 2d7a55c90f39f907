#include "maintenance/OldGoodsLayout.h"

#include "database/DatabaseCfg.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

constexpr std::array<double, 19> kKnownVersions = {2.0, 1.0, 1.1, 4.0, 4.1,  4.2,  4.3, 4.4, 4.5, 4.6,
                                                   4.7, 4.8, 4.9, 4.1, 4.11, 4.12, 5.0, 5.1, 5.2};

bool HasTable(const SQLite3Database& db, const QString& detectSql) { return !db.Query(detectSql).IsEof(); }

}  // namespace

double ReadOldGoodsDbVersion(const SQLite3Database& oldDb) {
    if (HasTable(oldDb, QStringLiteral("SELECT * FROM sqlite_master WHERE name = 'KeyValues' AND type = 'table';"))) {
        double version = 0;
        bool first = true;
        SQLite3Statement rows = oldDb.Query(GetDatabaseCfg()->KeyValuesSqls.GetVersion);
        while (!rows.IsEof()) {
            const double value = rows.FieldByName(QStringLiteral("value")).AsDouble();
            version = first ? value : std::max(version, value);
            first = false;
            rows.NextRow();
        }
        return version;
    }
    if (HasTable(oldDb, QStringLiteral("SELECT * FROM sqlite_master WHERE name = 'Goods' AND type = 'table';")))
        return 1.1;
    return 0;
}

bool IsKnownOldGoodsDbVersion(double version) {
    return std::find(kKnownVersions.begin(), kKnownVersions.end(), version) != kKnownVersions.end();
}

EOldLayoutFamily OldLayoutFamilyOf(double version) {
    if (version == 1.0 || version == 1.1)
        return EOldLayoutFamily::V1;
    if (version == 2.0)
        return EOldLayoutFamily::V2;
    return EOldLayoutFamily::V4;
}

bool HasGoodsDbExtension(const QString& path) {
    if (path.isEmpty() || path.indexOf(u'.', 1) < 0)
        return false;
    return QStringView(path).mid(path.lastIndexOf(u'.') + 1) == u"db";
}

bool IsSafeOldPictureName(const QString& name) {
    if (name.isEmpty() || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString OldPicturesFolder(const QString& oldFilePath) {
    // Old files may come with either separator; the folder is the one the file lies in.
    const qsizetype slash = std::max(oldFilePath.lastIndexOf(u'/'), oldFilePath.lastIndexOf(u'\\'));
    const QString folder = slash < 0 ? QStringLiteral(".") : oldFilePath.left(slash);
    return folder + QStringLiteral("/images/");
}

QString ExistingOldPicture(const QString& picturesFolder, const QString& name) {
    if (!IsSafeOldPictureName(name))
        return QString();
    const QString path = picturesFolder + name + QStringLiteral(".zvi");
    return QFileInfo(path).isFile() ? path : QString();
}
