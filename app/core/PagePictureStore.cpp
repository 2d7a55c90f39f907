#include "app/core/PagePictureStore.h"

#include "app/core/DescTemplate.h"
#include "common/FileUtils.h"
#include "common/NetworkCfg.h"
#include "common/PictureFiles.h"
#include "common/XException.h"

#include <QDir>
#include <QFile>

QString StorePagePicture(const QString& url, const QString& folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString temporary = QDir(folder).filePath(NewUuidText() + QStringLiteral(".download"));
    const int64_t limit = int64_t(GetNetworkCfg()->HttpOption.UploadPicSize);
    if (!DownloadUrlToFile(url, temporary, limit))
        return {};
    QString md5;
    try {
        if (IsMarketplacePictureFormat(PictureFormatOfFile(temporary)))
            md5 = GetFileMD5(temporary).toLower();
    } catch (const CXException&) {
        md5.clear();
    }
    if (md5.size() != 32) {
        QFile::remove(temporary);
        return {};
    }
    const QString target = QDir(folder).filePath(md5 + QStringLiteral(".zvi"));
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        return {};
    }
    return md5;
}
