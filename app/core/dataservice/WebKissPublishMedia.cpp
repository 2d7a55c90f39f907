// The picture and video work of a publish, after the item was accepted: the steps in their order, each a
// journalled step of its own (MediaSteps.h).

#include "app/core/dataservice/WebKiss.h"

#include "app/core/UserCenter.h"
#include "app/core/dataservice/MediaSteps.h"
#include "app/core/dataservice/WebKissController.h"
#include "database/StateCodes.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <algorithm>

void CWebKiss::PublishMedia(ILoginedUser& user, CUserDB& store, SGoodsRecord& goods, const ZopItemResult& result,
                            CDescPictureUploader& pictureMap, const QString& mainPictureAddress,
                            const QString& mainPictureName, QString& code, QString& message, QString& failedStep,
                            sqlite3xx::SQLite3Database& connection, std::optional<CStoreTransaction>& open) {
    CMediaSteps steps(
        *m_controller, [this](const CMediaSteps::Call& call, QString& c, QString& m) { RunWithRetry(call, c, m); },
        store, goods, result, connection, open);

    // The goods' reads and those of its first picture to send are made in the transaction that writes that
    // picture's journal row, as the item's are (see UploadGoods); a step of another kind commits it first.
    open.emplace(connection, CStoreTransaction::ELock::Immediate);
    std::vector<SVideoUnit> videos;
    store.GetVideoUnits(goods.ClientId, videos);
    std::vector<SPicUnit> pictures;
    store.GetPicUnitProperty(goods.ClientId, pictures);

    for (const SVideoUnit& video : videos)
        if (video.VideoStatus == VideoToDelete && video.VideoServerId != 0)
            steps.DeleteVideo(video);
    for (const SVideoUnit& video : videos)
        if (video.VideoStatus == VideoToUpload)
            steps.UploadVideo(video);

    const SUserInfo& info = user.GetUserInfo();
    const auto passedOver = [&](const SPicUnit& picture) {
        return picture.Type == 0 ? picture.PicIndex >= info.PicCount : info.SkuPicCount == 0;
    };
    for (const SPicUnit& picture : pictures)
        if (picture.ImgStatus == ImgToDelete && !picture.PicServerId.isEmpty() && picture.PicServerId != u"0" &&
            !passedOver(picture))
            steps.DeletePicture(picture);
    const CMediaSteps::SPictureSource source{pictureMap, mainPictureAddress, mainPictureName, user.GetNick()};
    for (const SPicUnit& picture : pictures)
        if (picture.ImgStatus == ImgToUpload && !passedOver(picture))
            steps.SendPicture(picture, source);

    steps.Outcome(code, message, failedStep);
}
