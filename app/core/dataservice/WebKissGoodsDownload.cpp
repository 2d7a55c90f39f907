#include "app/core/dataservice/WebKiss.h"

#include "Network/ZopAnswerText.h"
#include "Network/ZopJsonConverter.h"
#include "app/core/MemberGoodsStore.h"
#include "app/core/dataservice/GoodsItemConversion.h"
#include "app/core/dataservice/WebKissController.h"
#include "app/core/dataservice/WebKissPacing.h"
#include "common/AppPathes.h"
#include "common/DateTime.h"
#include "common/ExceptionReport.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/SystemErrorText.h"
#include "common/TickCounter.h"
#include "common/XException.h"
#include "database/StateCodes.h"
#include "database/UserDB.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The page address's last characters that name the member's database number.
constexpr qsizetype kDbNumLength = 4;

// The outcome of one write of a whole file: written, a file already there (only with O_EXCL), or failed
// with the system's error number.
struct SFileWrite {
    enum class EOutcome { Written, Exists, Failed };
    EOutcome Outcome = EOutcome::Failed;
    int Error = 0;
};

// Writes the bytes to a new file (or over the file, with O_TRUNC in `flags`) in one go; a file cut short
// is removed, so that its size tells it apart from the whole picture at the next download.
SFileWrite WriteWholeFile(const QByteArray& path, int flags, const QByteArray& bytes) {
    const int file = ::open(path.constData(), flags | O_WRONLY | O_CLOEXEC, 0666);
    if (file < 0) {
        const int error = errno;
        return {error == EEXIST ? SFileWrite::EOutcome::Exists : SFileWrite::EOutcome::Failed, error};
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    while (left > 0) {
        const ssize_t written = ::write(file, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error number is a device that has no room left.
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        data += written;
        left -= written;
    }
    if (::close(file) != 0 && error == 0)
        error = errno;
    if (left == 0 && error == 0)
        return {SFileWrite::EOutcome::Written, 0};
    ::unlink(path.constData());
    return {SFileWrite::EOutcome::Failed, error != 0 ? error : EIO};
}

// A picture file that could not be written is the disk's failure, never the picture's: it is raised with
// the file and the system's reason. A disk without room carries the full disk's text, by which every run
// stops at it as at a full disk under the store; any other reason fails the goods it was written for.
[[noreturn]] void RaisePictureWriteFailure(const QString& target, int error) {
    const QString reason = SystemErrorText(error);
    const bool full = error == ENOSPC || error == EDQUOT;
    CXException(QStringLiteral("WebKissGoodsDownload"), __LINE__)
        .Throw(QStringLiteral("DISKERR_WRITE_FILE"), full ? QString::fromUtf16(kStoreDiskFullText) : reason,
               FormatMessageText(&SMessageTexts::PictureFileNotWritten, {QDir::toNativeSeparators(target), reason}));
}

// Stores the picture's bytes under the file name unless the file there already holds them. The same
// content is the same file: a file that already carries the digest as its name and has the size of these
// bytes holds them; one cut short by an earlier failure is written again. The common case, a picture not
// yet stored, costs one exclusive create and no look-up before it. A file that cannot be written raises.
void StorePictureFile(const QString& target, const QByteArray& bytes) {
    const QByteArray path = QFile::encodeName(target);
    const SFileWrite created = WriteWholeFile(path, O_CREAT | O_EXCL, bytes);
    if (created.Outcome == SFileWrite::EOutcome::Written)
        return;
    if (created.Outcome == SFileWrite::EOutcome::Failed)
        RaisePictureWriteFailure(target, created.Error);
    struct stat existing {};
    if (::stat(path.constData(), &existing) == 0 && S_ISREG(existing.st_mode) && existing.st_size == bytes.size())
        return;
    const SFileWrite replaced = WriteWholeFile(path, O_CREAT | O_TRUNC, bytes);
    if (replaced.Outcome != SFileWrite::EOutcome::Written)
        RaisePictureWriteFailure(target, replaced.Error);
}

}  // namespace

void CWebKiss::GetGoodsList(const QString& categoryId, const QString& shopCategoryIds, int32_t approveSelector,
                            CTime startTime, CTime endTime, const QString& keyword, std::vector<ZopItemIdRecord>& items,
                            int32_t& total, QString& code, QString& message) {
    const QString format = GetNetworkCfg()->AuctionWSServer.DateTimeFormat;
    // The controller lists every page, also of shops above 5000 items, and ends with the code of a page
    // that failed: the list is complete only on success.
    const auto bound = [&format](CTime time) { return time == kNoTimeBound ? QString() : FormatTime(format, time); };
    m_controller->DownloadGoodsList(categoryId, shopCategoryIds, approveSelector, bound(startTime), bound(endTime),
                                    keyword, items, total, code, message);
}

QString CWebKiss::DownloadPictureByDigest(const QString& nick, const QString& url, QString& failure) {
    QByteArray bytes;
    int32_t status = 0;
    try {
        status = m_controller->FetchAuctionImage(url, bytes);
    } catch (const CXException&) {
        failure = FormatMessageText(&SMessageTexts::PictureFetchFailure,
                                    {url, ExceptionMessageText(std::current_exception())});
        return QString();
    }
    if (status != 200) {
        failure = FormatMessageText(&SMessageTexts::PictureFetchStatus, {url, status});
        return QString();
    }
    // What the host answered must be a picture the marketplace takes: an error page served with 200, or
    // any other body, would otherwise stand in the folder as the goods' picture.
    const QString name = Md5Hex(bytes);
    if (!IsMarketplacePictureFormat(PictureFormatOfBytes(bytes)) || !IsUsablePictureName(name)) {
        failure = FormatMessageText(&SMessageTexts::PictureFetchNoPicture, {url});
        return QString();
    }
    // A picture several goods share is stored once.
    StorePictureFile(GetGoodsPictureFile(nick, name), bytes);
    return name;
}

void CWebKiss::DownloadGoods(const QString& iid, int64_t numIid, SGoodsRecord& goods, std::vector<SPicUnit>& pictures,
                             std::vector<SSkuUnit>& skus, std::vector<SVideoUnit>& videos, QString& title,
                             QString& code, QString& message, bool detailOnly) {
    const CTickCounter started;
    ZopItem item;
    if (detailOnly) {
        m_controller->GetItem(iid, numIid, true, item, code, message);
        if (IsSuccessCode(code))
            GetMemberGoodsStore().SetUserInfoDbNum(GetMemberNick(), item.detail_url.right(kDbNumLength));
        return;
    }

    m_controller->GetItem(iid, numIid, false, item, code, message);
    QString field;
    QString amount;
    if (IsSuccessCode(code) && FindUnreadableAmount(item, field, amount)) {
        // Failed before any picture is fetched: nothing of the goods is stored.
        code = ZopJsonConverter::kUnknownCode;
        message = FormatMessageText(&SMessageTexts::DownloadAmountUnreadable, {field, amount});
    }
    if (IsSuccessCode(code)) {
        const QString nick = GetMemberNick();
        CAppPathes::instance().MakeSureUserFolders(nick);
        title = item.title;
        const QString clientId = NewUuidText();
        QStringList failures;

        int32_t nextItemIndex = 1;
        for (const ZopItemImage& image : item.images) {
            if (image.url.isEmpty())
                continue;
            QString failure;
            const QString name = DownloadPictureByDigest(nick, image.url, failure);
            if (name.isEmpty()) {
                failures << failure;
                continue;
            }
            SPicUnit picture = MakeDownloadedPicture(image, item.pic_url, name, nextItemIndex);
            picture.PicClientId = NewUuidText();
            pictures.push_back(picture);
        }

        for (const ZopItemSku& sku : item.skus)
            skus.push_back(ConvertItemSku(sku));

        for (const ZopItemVideo& video : item.videos) {
            SVideoUnit unit;
            unit.VideoClientId = NewUuidText();
            if (!video.previewurl.isEmpty()) {
                QString failure;
                unit.VideoPreviewName = DownloadPictureByDigest(nick, video.previewurl, failure);
                if (unit.VideoPreviewName.isEmpty()) {
                    failures << failure;
                    continue;
                }
            }
            unit.VideoServerId = video.id;
            unit.VideoId = video.video_id;
            unit.VideoURL = video.url;
            unit.VideoStatus = VideoUploaded;
            videos.push_back(unit);
        }

        ConvertItemToGoods(item, goods);
        goods.ClientId = clientId;
        goods.UploadStatus = GoodsInStep;
        if (!failures.isEmpty()) {
            // The item is delivered without them; the seller sees which pictures are missing.
            goods.UploadFailedMsg =
                FormatMessageText(&SMessageTexts::PictureDownloadFailed, {failures.join(QStringLiteral(", "))});
            message = goods.UploadFailedMsg;
        }
    }
    PaceSince(started, GetNetworkCfg()->AuctionWSServer.DownloadMinDelay);
}
