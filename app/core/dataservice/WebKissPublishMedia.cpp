#include "app/core/dataservice/WebKiss.h"

#include "app/core/UserCenter.h"
#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/dataservice/GoodsItemConversion.h"
#include "app/core/dataservice/WebKissController.h"
#include "app/core/dataservice/WebKissTexts.h"
#include "common/DebugLog.h"
#include "common/FileUtils.h"
#include "common/PictureFiles.h"
#include "database/UserDB.h"

namespace {

// The marketplace's refusal of a picture address it cannot take: the file is sent instead.
const QString kPictureUrlRefused = QStringLiteral("picture url is error");

// Keeps the last failure of the picture and video work: its code and the message naming the step.
struct SMediaOutcome {
    QString code;
    QString failedStep;

    void Fail(const QString& failedCode, QString SMessageTexts::*step, const QString& failedMessage) {
        code = failedCode;
        failedStep = WebKissMessage(step, {failedMessage});
    }
};

// A picture the marketplace took: its row changes in place, which writes neither the picture table's
// indexes nor a new row; one gone since it was read is written whole again.
void StorePictureSent(CUserDB& store, const SPicUnit& picture) {
    if (!store.SetPicUnitUploaded(picture))
        store.UpdateOrInsertPicUnit(picture);
}

}  // namespace

void CWebKiss::PublishMedia(ILoginedUser& user, CUserDB& store, SGoodsRecord& goods, const ZopItemResult& result,
                            CDescPictureUploader& pictureMap, const QString& mainPictureAddress,
                            const QString& mainPictureName, QString& code, QString& message, QString& failedStep) {
    SMediaOutcome outcome;
    const QString nick = user.GetNick();

    std::vector<SVideoUnit> videos;
    store.GetVideoUnits(goods.ClientId, videos);
    for (const SVideoUnit& video : videos) {
        if (video.VideoStatus != VideoToDelete || video.VideoServerId == 0)
            continue;
        ZopItemVideoRequest request;
        request.iid = result.iid;
        request.num_iid = result.num_iid;
        request.video_id = video.VideoId;
        request.id = video.VideoServerId;
        ZopVideoResult answer;
        QString callCode, callMessage;
        m_controller->DeleteItemVideo(request, answer, callCode, callMessage);
        if (!IsSuccessCode(callCode)) {
            outcome.Fail(callCode, &SMessageTexts::UploadStepVideoDelete, callMessage);
            continue;
        }
        store.DeleteVideoUnit(video);
        DeleteBackupPictureFileIfUnused(video.VideoPreviewName);
    }
    for (SVideoUnit video : videos) {
        if (video.VideoStatus != VideoToUpload)
            continue;
        ZopItemVideoRequest request;
        request.iid = result.iid;
        request.num_iid = result.num_iid;
        request.video_id = video.VideoId;
        ZopVideoResult answer;
        QString callCode, callMessage;
        RunWithRetry([&](QString& c, QString& m) { m_controller->AddItemVideo(request, answer, c, m); }, callCode,
                     callMessage);
        if (!IsSuccessCode(callCode)) {
            outcome.Fail(callCode, &SMessageTexts::UploadStepVideoAdd, callMessage);
            continue;
        }
        video.VideoServerId = answer.id;
        video.VideoStatus = VideoUploaded;
        store.UpdateOrInsertVideoUnit(video);
    }

    std::vector<SPicUnit> pictures;
    store.GetPicUnitProperty(goods.ClientId, pictures);
    const SUserInfo& info = user.GetUserInfo();
    const auto passedOver = [&](const SPicUnit& picture) {
        return picture.Type == 0 ? picture.PicIndex >= info.PicCount : info.SkuPicCount == 0;
    };
    const auto requestFor = [&](const SPicUnit& picture) {
        ZopItemImageRequest request;
        request.iid = result.iid;
        request.num_iid = result.num_iid;
        request.id = picture.PicServerId;
        request.propertyPicture = picture.Type;
        request.position = picture.PicIndex;
        request.properties = picture.Properties;
        return request;
    };

    for (const SPicUnit& picture : pictures) {
        if (picture.ImgStatus != 3 || picture.PicServerId.isEmpty() || picture.PicServerId == u"0" ||
            passedOver(picture))
            continue;
        ZopItemImageResult answer;
        QString callCode, callMessage;
        m_controller->DeleteItemImage(requestFor(picture), answer, callCode, callMessage);
        if (!IsSuccessCode(callCode)) {
            outcome.Fail(callCode, &SMessageTexts::UploadStepPictureDelete, callMessage);
            continue;
        }
        store.DeletePicUnit(picture);
        DeletePictureFileIfUnused(picture.Name);
    }

    const QString today = GetServerDateString();
    for (SPicUnit picture : pictures) {
        if (picture.ImgStatus != 2 || passedOver(picture))
            continue;
        const bool isMain = picture.Type == 0 && picture.PicIndex == 0;
        // The item was sent with this address as its main picture.
        if (isMain && IsWebPictureAddress(mainPictureAddress))
            continue;
        QString address = isMain ? mainPictureAddress : picture.Url;
        SPictureRecord copy;
        // The main picture was looked for before the item was sent: a copy found then is its address
        // (and was counted as used), none found then is none now.
        const bool lookedFor = isMain && picture.Name == mainPictureName;
        if (!lookedFor && pictureMap.FindSpaceCopy(picture.Name, copy)) {
            picture.Url = copy.newpath;
            address = copy.newpath;
            pictureMap.UpdatePicUsedTimes(copy.picmd5, copy.usedtimes + 1, today);
        }

        ZopItemImageRequest request = requestFor(picture);
        ZopItemImageResult answer;
        QString callCode, callMessage;
        bool sendFile = true;
        if (IsWebPictureAddress(address)) {
            request.path = address;
            StripToPictureServerSegment(request.path);
            RunWithRetry([&](QString& c, QString& m) { m_controller->JointItemImage(request, answer, c, m); }, callCode,
                         callMessage);
            if (IsSuccessCode(callCode)) {
                picture.PicServerId = answer.id;
                picture.ImgStatus = 1;
                StorePictureSent(store, picture);
                sendFile = false;
            } else if (callMessage.trimmed() != kPictureUrlRefused) {
                outcome.Fail(callCode, &SMessageTexts::UploadStepPictureJoint, callMessage);
                sendFile = false;
            }
        }
        if (!sendFile)
            continue;
        // Picture names come from the store, which imports fill: only a plain file name reaches a path.
        if (!IsUsablePictureName(picture.Name)) {
            outcome.Fail(QStringLiteral("1001"), &SMessageTexts::UploadStepPictureUpload, picture.Name);
            continue;
        }
        request.path = GetGoodsPictureFile(nick, picture.Name);
        // The picture folder is no proof of the content: a file that is no JPEG, PNG or GIF picture (a
        // note, or a BMP an import took in) is never read for sending. A file that cannot be opened goes
        // on, so that the upload reports why.
        const EPictureFormat format = PictureFormatOfFile(request.path);
        if (format != EPictureFormat::Unreadable && !IsMarketplacePictureFormat(format)) {
            CDebugLog::instance().Normal(
                QStringLiteral("A goods picture that is no JPEG, PNG or GIF picture is not sent: %s"), {request.path});
            outcome.Fail(QStringLiteral("1001"), &SMessageTexts::UploadStepPictureUpload,
                         WebKissMessage(&SMessageTexts::UploadPictureNotPicture, {picture.Name}));
            continue;
        }
        answer = ZopItemImageResult();
        RunWithRetry([&](QString& c, QString& m) { m_controller->UploadItemImage(request, answer, c, m); }, callCode,
                     callMessage);
        if (!IsSuccessCode(callCode)) {
            outcome.Fail(callCode, &SMessageTexts::UploadStepPictureUpload, callMessage);
            continue;
        }
        picture.PicServerId = answer.id;
        picture.Url = isMain ? QString() : answer.url;
        picture.ImgStatus = 1;
        StorePictureSent(store, picture);
        if (!picture.Url.isEmpty()) {
            SPictureRecord record;
            record.newpath = picture.Url;
            record.picmd5 = picture.Name;
            record.usedtimes = 1;
            record.modifydate = today;
            pictureMap.InsertPic(record);
        }
    }

    if (!outcome.failedStep.isEmpty()) {
        code = outcome.code;
        message = outcome.failedStep;
        failedStep = outcome.failedStep;
    }
}
