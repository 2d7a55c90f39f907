#include "goodseditor/PictureStaging.h"

#include "common/FileUtils.h"
#include "common/PictureFiles.h"
#include "common/XException.h"

#include <QFile>
#include <QFileInfo>

bool StagePictureFile(const QString& nick, const QString& path, SStagedFile& staged) {
    if (!QFileInfo(path).isFile())
        return false;
    try {
        staged.Md5 = GetFileMD5(path);
    } catch (const CXException&) {
        return false;
    }
    const QString target = GetGoodsPictureFile(nick, staged.Md5);
    if (QFileInfo::exists(target))
        return true;
    const QString temporary = target + QStringLiteral(".") + NewUuidText() + QStringLiteral(".part");
    if (!QFile::copy(path, temporary)) {
        QFile::remove(temporary);
        return false;
    }
    if (!QFile::rename(temporary, target)) {
        // Another copy of the same content got there first: the file under that name is as good.
        QFile::remove(temporary);
        return QFileInfo::exists(target);
    }
    staged.Created = true;
    return true;
}

void RemoveStagedFiles(const std::vector<SStagedFile>& staged) {
    for (const SStagedFile& file : staged) {
        if (!file.Created)
            continue;
        try {
            DeletePictureFileIfUnused(file.Md5);
        } catch (const CXException&) {
            // A file left behind holds a picture under its own MD5 and harms nothing.
        }
    }
}
