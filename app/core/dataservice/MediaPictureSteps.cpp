// The picture steps of the publish (MediaSteps.h): a picture taken off the item, a picture joined to its
// place by the address of a copy the marketplace holds, or its file uploaded to the place.
//
// The reads of a picture to send and its row are one write: the goods' first picture row commits the
// transaction PublishMedia opened for the goods' reads, and a picture the marketplace took is stored, with
// the close of its row, in a transaction left open that the next picture's row commits (or the caller,
// with the goods' own outcome). A failure or a kill before that commit leaves the picture's row open, to be
// looked up on the item, never sent again. A step that reads the item commits first: no transaction stays
// open over a request.

#include "app/core/dataservice/MediaSteps.h"

#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/dataservice/GoodsItemConversion.h"
#include "app/core/dataservice/ResultCodes.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/DebugLog.h"
#include "common/FileUtils.h"
#include "common/PictureFiles.h"
#include "common/XException.h"
#include "database/GoodsSnapshot.h"
#include "database/StateCodes.h"

#include <algorithm>

namespace {

// The marketplace's refusal of a picture address it cannot take: the file is sent instead.
const QString kPictureUrlRefused = QStringLiteral("picture url is error");

// A picture the marketplace took: its row changes in place, which writes neither the picture table's
// indexes nor a new row; one gone since it was read is written whole again. A row the seller made another
// picture (or marked to be taken off) meanwhile keeps their choice, to be sent with the next upload.
void StorePictureSent(CUserDB& store, const SPicUnit& picture) {
    switch (PictureRowSince(store, picture)) {
    case EPictureRow::AsSent:
        store.SetPicUnitUploaded(picture);
        break;
    case EPictureRow::Gone:
        store.UpdateOrInsertPicUnit(picture);
        break;
    case EPictureRow::Changed:
        break;
    }
}

// What a picture's journal rows are about: its place on the item.
QString PicturePlace(const SPicUnit& picture) {
    return QString::number(picture.Type) + u':' + QString::number(picture.PicIndex) + u':' + picture.Properties;
}

QString UploadOperation(const SPicUnit& picture) {
    return QString::fromUtf16(picture.Type == 0 ? send_op::kItemPicture : send_op::kPropertyPicture);
}

bool IsMainPicture(const SPicUnit& picture) { return picture.Type == 0 && picture.PicIndex == 0; }

}  // namespace

ZopItemImageRequest CMediaSteps::ImageRequest(const SPicUnit& picture) const {
    ZopItemImageRequest request;
    request.iid = m_result.iid;
    request.num_iid = m_result.num_iid;
    request.id = picture.PicServerId;
    request.propertyPicture = picture.Type;
    request.position = picture.PicIndex;
    request.properties = picture.Properties;
    return request;
}

const QString& CMediaSteps::StampDate() {
    if (!m_today)
        m_today = GetServerDateString();
    return *m_today;
}

void CMediaSteps::DeletePicture(const SPicUnit& picture) {
    const QString operation = QString::fromUtf16(send_op::kPictureDelete);
    const QString& key = picture.PicServerId;
    QString SMessageTexts::*const step = &SMessageTexts::UploadStepPictureDelete;
    bool deleted = false;
    const SLookUp gone = GoneLookUp(
        [&](const ZopItem& item) {
            return std::any_of(item.images.begin(), item.images.end(),
                               [&](const ZopItemImage& held) { return held.id == picture.PicServerId; });
        },
        [&] { m_store.DeletePicUnit(picture); }, deleted);
    SendOnce(
        operation, key, step, gone,
        [&](QString& code, QString& message) {
            ZopItemImageResult answer;
            m_controller.DeleteItemImage(ImageRequest(picture), answer, code, message);
        },
        ERefusedGone::Done);
    if (deleted)
        DeletePictureFileIfUnused(picture.Name);
}

CMediaSteps::SLookUp CMediaSteps::PlaceLookUp(SPicUnit& picture) {
    return SLookUp{[this, &picture] {
                       const std::optional<ZopItem> item = ReadItem();
                       if (!item)
                           return EFound::Unread;
                       const ZopItemImage* found = nullptr;
                       for (const ZopItemImage& image : item->images)
                           if (image.type == picture.Type && image.position == picture.PicIndex &&
                               (picture.Type == 0 || image.properties == picture.Properties))
                               found = &image;
                       if (!found)
                           return EFound::NotDone;
                       // The request in doubt put it there: it is this picture, stored as sent.
                       picture.PicServerId = found->id;
                       if (!IsMainPicture(picture))
                           picture.Url = found->url;
                       picture.ImgStatus = ImgUploaded;
                       return EFound::Done;
                   },
                   [this, &picture] { StorePictureSent(m_store, picture); }};
}

void CMediaSteps::SendPicture(SPicUnit picture, const SPictureSource& source) {
    const bool isMain = IsMainPicture(picture);
    // The item was sent with this address as its main picture.
    if (isMain && IsWebPictureAddress(source.mainPictureAddress))
        return;
    QString address = isMain ? source.mainPictureAddress : picture.Url;
    SPictureRecord copy;
    // The main picture was looked for before the item was sent: a copy found then is its address (and was
    // counted as used), none found then is none now.
    const bool lookedFor = isMain && picture.Name == source.mainPictureName;
    if (!lookedFor && source.pictureMap.FindSpaceCopy(picture.Name, copy)) {
        picture.Url = copy.newpath;
        address = copy.newpath;
        source.pictureMap.UpdatePicUsedTimes(copy.picmd5, copy.usedtimes + 1, StampDate());
    }

    // A join or upload of this place whose outcome stayed unknown (an answer lost, the program killed) may
    // have put the picture there: the item's pictures are read before anything is sent again.
    const QString place = PicturePlace(picture);
    const QString joinOperation = QString::fromUtf16(send_op::kPictureJoin);
    if (!m_open)
        m_open.emplace(m_connection, CStoreTransaction::ELock::Immediate);
    std::vector<SSendIntent> earlier = m_journal.Find(m_goods.ClientId, joinOperation, place);
    for (SSendIntent& row : m_journal.Find(m_goods.ClientId, UploadOperation(picture), place))
        earlier.push_back(std::move(row));
    const SLookUp onPlace = PlaceLookUp(picture);
    if (!earlier.empty()) {
        // A picture the item holds already is replaced by its id, never added beside it: sending it again
        // cannot double it, so nothing waits.
        const bool replaces = !picture.PicServerId.isEmpty() && picture.PicServerId != u"0";
        if (replaces)
            CloseWith(earlier, nullptr, nullptr);
        else if (SettleOpenRows(earlier, onPlace, &SMessageTexts::UploadStepPictureJoint, picture.Name) !=
                 ESettled::Send)
            return;
    }
    if (!ClockKnownFor(&SMessageTexts::UploadStepPictureJoint))
        return;
    if (!m_open)
        m_open.emplace(m_connection, CStoreTransaction::ELock::Immediate);

    ZopItemImageRequest request = ImageRequest(picture);
    if (IsWebPictureAddress(address)) {
        request.path = address;
        StripToPictureServerSegment(request.path);
        ZopItemImageResult answer;
        QString code, message;
        CJournalledRequest join(m_journal, m_goods.ClientId, joinOperation, place, m_open);
        try {
            m_retrying([&](QString& c, QString& m) { m_controller.JointItemImage(request, answer, c, m); }, code,
                       message);
        } catch (const CXException&) {
            if (!join.OutcomeUnknown()) {
                join.Close();
                throw;
            }
            TakeAfterLostAnswer(join, onPlace, &SMessageTexts::UploadStepPictureJoint, picture.Name);
            return;
        }
        if (IsZopSuccessCode(code)) {
            picture.PicServerId = answer.id;
            picture.ImgStatus = ImgUploaded;
            if (!m_open)
                m_open.emplace(m_connection, CStoreTransaction::ELock::Immediate);
            StorePictureSent(m_store, picture);
            join.Close();
            return;
        }
        join.Close();  // refused: nothing was made
        if (message.trimmed() != kPictureUrlRefused) {
            Fail(code, &SMessageTexts::UploadStepPictureJoint, message);
            return;
        }
    }
    SendPictureFile(picture, request, isMain, source);
}

bool CMediaSteps::SendPictureFile(SPicUnit& picture, ZopItemImageRequest& request, bool isMain,
                                  const SPictureSource& source) {
    QString SMessageTexts::*const step = &SMessageTexts::UploadStepPictureUpload;
    // Picture names come from the store, which imports fill: only a plain file name reaches a path.
    if (!IsUsablePictureName(picture.Name)) {
        Fail(ZopJsonConverter::kUnknownCode, step, picture.Name);
        return false;
    }
    request.path = GetGoodsPictureFile(source.nick, picture.Name);
    // The picture folder is no proof of the content: a file that is no JPEG, PNG or GIF picture (a note, or
    // a BMP an import took in) is never read for sending. A file that cannot be opened goes on, so that the
    // upload reports why.
    const EPictureFormat format = PictureFormatOfFile(request.path);
    if (format != EPictureFormat::Unreadable && !IsMarketplacePictureFormat(format)) {
        CDebugLog::instance().Normal(
            QStringLiteral("A goods picture that is no JPEG, PNG or GIF picture is not sent: %s"), {request.path});
        Fail(ZopJsonConverter::kUnknownCode, step,
             FormatMessageText(&SMessageTexts::UploadPictureNotPicture, {picture.Name}));
        return false;
    }
    ZopItemImageResult answer;
    QString code, message;
    CJournalledRequest upload(m_journal, m_goods.ClientId, UploadOperation(picture), PicturePlace(picture), m_open);
    const SLookUp onPlace = PlaceLookUp(picture);
    try {
        m_retrying([&](QString& c, QString& m) { m_controller.UploadItemImage(request, answer, c, m); }, code, message);
    } catch (const CXException&) {
        if (!upload.OutcomeUnknown()) {
            upload.Close();
            throw;
        }
        return TakeAfterLostAnswer(upload, onPlace, step, picture.Name);
    }
    if (!IsZopSuccessCode(code)) {
        upload.Close();  // refused: nothing was made
        Fail(code, step, message);
        return false;
    }
    picture.PicServerId = answer.id;
    picture.Url = isMain ? QString() : answer.url;
    picture.ImgStatus = ImgUploaded;
    if (!m_open)
        m_open.emplace(m_connection, CStoreTransaction::ELock::Immediate);
    StorePictureSent(m_store, picture);
    upload.Close();
    if (!picture.Url.isEmpty()) {
        SPictureRecord record;
        record.newpath = picture.Url;
        record.picmd5 = picture.Name;
        record.usedtimes = 1;
        record.modifydate = StampDate();
        source.pictureMap.InsertPic(record);
    }
    return true;
}
