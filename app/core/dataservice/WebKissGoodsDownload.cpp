#include "app/core/dataservice/WebKiss.h"

#include "Network/ZopAnswerText.h"
#include "Network/ZopJsonConverter.h"
#include "app/core/MemberGoodsStore.h"
#include "app/core/dataservice/GoodsItemConversion.h"
#include "app/core/dataservice/WebKissController.h"
#include "app/core/dataservice/WebKissPacing.h"
#include "common/AppPathes.h"
#include "common/DateTime.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/PictureFiles.h"
#include "common/TickCounter.h"
#include "common/XException.h"
#include "database/StateCodes.h"
#include "database/UserDB.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The page address's last characters that name the member's database number.
constexpr qsizetype kDbNumLength = 4;

enum class EFileWrite { Written, Exists, Failed };

// Writes the bytes to a new file (or over the file, with O_TRUNC in `flags`) in one go; a file cut short
// is removed, so that its size tells it apart from the whole picture at the next download.
EFileWrite WriteWholeFile(const QByteArray& path, int flags, const QByteArray& bytes) {
    const int file = ::open(path.constData(), flags | O_WRONLY | O_CLOEXEC, 0666);
    if (file < 0)
        return errno == EEXIST ? EFileWrite::Exists : EFileWrite::Failed;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
    const bool closed = ::close(file) == 0;
    if (left == 0 && closed)
        return EFileWrite::Written;
    ::unlink(path.constData());
    return EFileWrite::Failed;
}

// Stores the picture's bytes under the file name unless the file there already holds them. The same
// content is the same file: a file that already carries the digest as its name and has the size of these
// bytes holds them; one cut short by an earlier failure is written again. The common case, a picture not
// yet stored, costs one exclusive create and no look-up before it.
bool StorePictureFile(const QString& target, const QByteArray& bytes) {
    const QByteArray path = QFile::encodeName(target);
    const EFileWrite created = WriteWholeFile(path, O_CREAT | O_EXCL, bytes);
    if (created != EFileWrite::Exists)
        return created == EFileWrite::Written;
    struct stat existing {};
    if (::stat(path.constData(), &existing) == 0 && S_ISREG(existing.st_mode) && existing.st_size == bytes.size())
        return true;
    return WriteWholeFile(path, O_CREAT | O_TRUNC, bytes) == EFileWrite::Written;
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

QString CWebKiss::DownloadPictureByDigest(const QString& nick, const QString& url) {
    QByteArray bytes;
    try {
        m_controller->DownloadAuctionImage(url, bytes);
    } catch (const CXException&) {
        return QString();
    }
    // What the host answered must be a picture the marketplace takes: an error page served with 200, or
    // any other body, would otherwise stand in the folder as the goods' picture.
    if (!IsMarketplacePictureFormat(PictureFormatOfBytes(bytes)))
        return QString();
    const QString name = Md5Hex(bytes);
    if (!IsUsablePictureName(name))
        return QString();
    // A picture several goods share is stored once.
    return StorePictureFile(GetGoodsPictureFile(nick, name), bytes) ? name : QString();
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
            const QString name = DownloadPictureByDigest(nick, image.url);
            if (name.isEmpty()) {
                failures << image.url;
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
                unit.VideoPreviewName = DownloadPictureByDigest(nick, video.previewurl);
                if (unit.VideoPreviewName.isEmpty()) {
                    failures << video.previewurl;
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
