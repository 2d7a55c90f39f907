#include "goodscsv/GoodsCsvPictures.h"

#include "common/ChildPath.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace goodscsv {

namespace {

QString PictureFileName(const QString& name) { return name + QStringLiteral(".zvi"); }

// Copies unless the target holds a file already: empty when the target holds one, else the failure's text,
// which names both files and the system's reason. A copy that failed leaves no file at the target.
QString CopyKeepingTarget(const QString& from, const QString& to) {
    if (QFileInfo(to).isFile())
        return {};
    QFile source(from);
    if (source.copy(to))
        return {};
    return FormatMessageText(&SMessageTexts::PictureFileNotCopied,
                             {QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), source.errorString()});
}

}  // namespace

QString CsvSideFolder(const QString& csvPath) {
    const QFileInfo file(csvPath);
    const QString base = file.suffix().isEmpty() ? file.fileName() + QStringLiteral("_files") : file.completeBaseName();
    return file.path() + u'/' + base + u'/';
}

QString ExportPictureFiles(const QString& nick, const QString& csvPath, const QStringList& names) {
    if (names.isEmpty())
        return {};  // most goods of an export: no folder to name
    const QString folder = CsvSideFolder(csvPath);
    bool made = false;
    for (const QString& name : names) {
        if (!IsUsablePictureName(name))
            continue;
        const QString source = GetGoodsPictureFile(nick, name);
        if (!QFileInfo::exists(source))
            continue;
        // A folder that cannot be made fails the copy below, which says why.
        if (!made)
            made = QDir().mkpath(folder);
        if (const QString failure = CopyKeepingTarget(source, folder + PictureFileName(name)); !failure.isEmpty())
            return failure;
    }
    return {};
}

bool ImportPictureFile(const QString& nick, const QString& csvPath, const QString& name, QStringList& refused) {
    if (name.isEmpty())
        return false;
    if (!IsUsablePictureName(name)) {
        refused << name;
        return false;
    }
    const QString target = GetGoodsPictureFile(nick, name);
    const QString side = CsvSideFolder(csvPath) + PictureFileName(name);
    // Files written on systems that do not tell case apart may name the folder "Images" or "IMAGES".
    const QString images = FindChildFolder(QFileInfo(csvPath).path(), QStringLiteral("images")) + PictureFileName(name);
    for (const QString& source : {side, images}) {
        if (QFileInfo(source).isFile()) {
            QDir().mkpath(QFileInfo(target).path());
            // A picture that could not be copied is no picture of the goods: named, never left pointing at no file.
            if (const QString failure = CopyKeepingTarget(source, target); !failure.isEmpty()) {
                refused << failure;
                return false;
            }
            return true;
        }
    }
    return false;
}

bool IsLocalPictureFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    static const QStringList extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                           QStringLiteral("gif"), QStringLiteral("bmp")};
    if (!extensions.contains(info.suffix().toLower()))
        return false;
    const EPictureFormat format = PictureFormatOfFile(path);
    return format != EPictureFormat::None && format != EPictureFormat::Unreadable;
}

}  // namespace goodscsv
