/*
 * Recognises the layout of an old goods database and finds the picture files it refers to. The
 * version read from the tables selects a layout family, and the family decides which tables and
 * columns ReadOldPictureNames collects names from. Names become paths only in ExistingOldPicture,
 * after the check in IsSafeOldPictureName. Nothing here writes to the database or keeps state
 * between calls.
 */
#include "maintenance/OldGoodsLayout.h"

#include "common/ChildPath.h"
#include "database/DatabaseCfg.h"
#include "database/RowMapping.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <vector>

using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

// Versions are matched by exact double equality, so a value has to be the same double as one of
// these literals; a version just beside an entry is unknown.
constexpr std::array<double, 19> kKnownVersions = {2.0, 1.0, 1.1, 4.0, 4.1,  4.2,  4.3, 4.4, 4.5, 4.6,
                                                   4.7, 4.8, 4.9, 4.1, 4.11, 4.12, 5.0, 5.1, 5.2};

bool HasTable(const SQLite3Database& db, const QString& detectSql) { return !db.Query(detectSql).IsEof(); }

// Adds the non-empty values of the columns of a table; nothing when the file lacks the table or a column.
// The table and column names are fixed texts of this file.
void ReadNameColumns(const SQLite3Database& db, const QString& table, const QStringList& columns,
                     std::unordered_set<QString>& names) {
    // SQLite resolves table names without regard to case, but comparing text with = is
    // case-sensitive, hence NOCASE. Without this lookup, the SELECT below would raise for a file
    // that lacks the table.
    SQLite3Statement exists =
        db.Prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :Name COLLATE NOCASE"));
    exists.ParamByName(QStringLiteral("Name")).BindString(table);
    exists.Execute();
    if (exists.IsEof())
        return;
    exists = SQLite3Statement();
    // Selecting every column lets a file without one of the wanted columns still be read; naming a
    // missing column would fail the whole statement. The table name is joined in because SQL
    // cannot bind identifiers.
    SQLite3Statement rows = db.Query(QStringLiteral("SELECT * FROM ") + table);
    std::vector<int32_t> indexes;
    for (const QString& column : columns) {
        const int32_t index = rowmap::FindColumn(rows, column, rowmap::EColumnMatch::AnyCase);
        if (index >= 0)
            indexes.push_back(index);
    }
    if (indexes.empty())
        return;
    for (; !rows.IsEof(); rows.NextRow()) {
        for (const int32_t index : indexes) {
            QString name = rows.FieldAt(index).AsString();
            if (!name.isEmpty())
                names.insert(std::move(name));
        }
    }
}

}  // namespace

// KeyValues is tested first, so a file that has both tables is judged by its version rows, even
// when there are none and the result is 0. Rows 4.2, 5.0 and 4.9 give 5.0.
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
    // Unknown versions land here too, including 0. ReadOldPictureNames relies on that: it does not
    // check the version first, and tables missing from such a file are passed over.
    return EOldLayoutFamily::V4;
}

bool HasGoodsDbExtension(const QString& path) {
    // The search starts at index 1, so ".db" alone is refused. "shop.db" passes, while
    // "shop.db.bak" fails because only the text after the last dot counts.
    if (path.isEmpty() || path.indexOf(u'.', 1) < 0)
        return false;
    return QStringView(path).mid(path.lastIndexOf(u'.') + 1) == u"db";
}

bool IsSafeOldPictureName(const QString& name) {
    // Two dots in a row are refused anywhere, so "a..b" fails although it has no separator; "a.b"
    // passes.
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
    return FindChildFolder(folder, QStringLiteral("images"));
}

QString ExistingOldPicture(const QString& picturesFolder, const QString& name) {
    if (!IsSafeOldPictureName(name))
        return QString();
    // The name is appended directly, so picturesFolder must already end in a separator:
    // "old/images/" and "A1" give "old/images/A1.zvi".
    const QString path = picturesFolder + name + QStringLiteral(".zvi");
    return QFileInfo(path).isFile() ? path : QString();
}

void ReadOldPictureNames(const SQLite3Database& oldDb, std::unordered_set<QString>& names) {
    // The goods of the two oldest layouts name their one picture themselves (COldGoodsCopier::CopyOne); the
    // later ones keep picture and video rows.
    switch (OldLayoutFamilyOf(ReadOldGoodsDbVersion(oldDb))) {
    case EOldLayoutFamily::V1:
        ReadNameColumns(oldDb, QStringLiteral("Goods"), {QStringLiteral("ClientId"), QStringLiteral("PictureURL")},
                        names);
        break;
    case EOldLayoutFamily::V2:
        ReadNameColumns(oldDb, QStringLiteral("Goods"), {QStringLiteral("PictureURL")}, names);
        break;
    case EOldLayoutFamily::V4:
        ReadNameColumns(oldDb, QStringLiteral("PicUnit"), {QStringLiteral("Name")}, names);
        ReadNameColumns(oldDb, QStringLiteral("VideoUnit"), {QStringLiteral("VideoPreviewName")}, names);
        break;
    }
}
