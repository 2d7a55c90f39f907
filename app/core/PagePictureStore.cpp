#include "app/core/PagePictureStore.h"

#include "app/core/DescTemplate.h"
#include "common/AppPathes.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/PictureFiles.h"
#include "common/XException.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

QString StorePagePicture(const QString& url, const QString& folder) {
    if (folder.isEmpty())
        return {};
    // A folder that cannot be made, a file that cannot be read back or put in place is the disk's failure,
    // never a picture that could not be fetched: it raises with its own text.
    CAppPathes::MakeSureDirectory(folder);
    const QString temporary = QDir(folder).filePath(NewUuidText() + QStringLiteral(".download"));
    const int64_t limit = int64_t(GetNetworkCfg()->HttpOption.UploadPicSize);
    if (!DownloadUrlToFile(url, temporary, limit))
        return {};
    const auto removeTemporary = qScopeGuard([&temporary] { QFile::remove(temporary); });
    if (!IsMarketplacePictureFormat(PictureFormatOfFile(temporary)))
        return {};
    const QString md5 = GetFileMD5(temporary).toLower();
    if (md5.size() != 32)
        return {};
    const QString target = QDir(folder).filePath(md5 + QStringLiteral(".zvi"));
    QFile::remove(target);
    QFile moved(temporary);
    if (!moved.rename(target)) {
        CXException(QStringLiteral("PagePictureStore"), __LINE__)
            .Throw(QStringLiteral("DISKERR_WRITE_FILE"), moved.errorString(),
                   FormatMessageText(&SMessageTexts::PictureFileNotWritten,
                                     {QDir::toNativeSeparators(target), moved.errorString()}));
    }
    return md5;
}
