#include "app/core/dataservice/WebKiss.h"

#include "app/core/MemberGoodsStore.h"
#include "app/core/UserCenter.h"
#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/dataservice/GoodsItemConversion.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "app/core/dataservice/WebKissController.h"
#include "app/core/dataservice/WebKissTexts.h"
#include "common/DebugLog.h"
#include "common/FileUtils.h"
#include "common/PictureFiles.h"
#include "common/XException.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <algorithm>
#include <functional>
#include <optional>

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

// What a picture's journal rows are about: its place on the item.
QString PicturePlace(const SPicUnit& picture) {
    return QString::number(picture.Type) + u':' + QString::number(picture.PicIndex) + u':' + picture.Properties;
}

// The operations that can have put a picture on its place.
const QString kJoinOperation = QString::fromUtf16(send_op::kPictureJoin);
QString UploadOperation(const SPicUnit& picture) {
    return QString::fromUtf16(picture.Type == 0 ? send_op::kItemPicture : send_op::kPropertyPicture);
}

}  // namespace

void CWebKiss::PublishMedia(ILoginedUser& user, CUserDB& store, SGoodsRecord& goods, const ZopItemResult& result,
                            CDescPictureUploader& pictureMap, const QString& mainPictureAddress,
                            const QString& mainPictureName, QString& code, QString& message, QString& failedStep,
                            sqlite3xx::SQLite3Database& connection, std::optional<CStoreTransaction>& open) {
    SMediaOutcome outcome;
    const QString nick = user.GetNick();

    CSendJournal journal = store.Journal();
    // Whether the item no longer holds what `held` looks for; nullopt when the item cannot be read.
    const auto goneFromItem = [&](const std::function<bool(const ZopItem&)>& held) -> std::optional<bool> {
        ZopItem item;
        QString readCode, readMessage;
        try {
            m_controller->GetItem(result.iid, result.num_iid, false, item, readCode, readMessage);
        } catch (const CXException&) {
            return std::nullopt;
        }
        if (!IsSuccessCode(readCode))
            return std::nullopt;
        return !held(item);
    };
    // A delete of a picture or video sent under its journal row; one whose outcome stayed unknown is
    // settled by the item: gone means done. `storeDone` forgets the local row, in the write that closes
    // the journal's.
    const auto deleteOnce = [&](const QString& operation, const QString& key,
                                const std::function<bool(const ZopItem&)>& held,
                                const std::function<void(QString&, QString&)>& send,
                                const std::function<void()>& storeDone, QString SMessageTexts::*step) {
        const auto settle = [&](const std::vector<SSendIntent>& rows, CJournalledRequest* request, bool done) {
            sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
            CStoreTransaction write(connection, CStoreTransaction::ENesting::Refuse);
            if (done)
                storeDone();
            for (const SSendIntent& row : rows)
                journal.Close(row.id);
            if (request)
                request->Close();
            write.Commit();
        };
        const std::vector<SSendIntent> earlier = journal.Find(goods.ClientId, operation, key);
        if (!earlier.empty()) {
            const std::optional<bool> gone = goneFromItem(held);
            if (!gone) {
                outcome.Fail(QStringLiteral("1001"), step,
                             WebKissMessage(&SMessageTexts::UploadPictureUnconfirmed, {key}));
                return;
            }
            settle(earlier, nullptr, *gone);
            if (*gone)
                return;
        }
        CJournalledRequest request(journal, goods.ClientId, operation, key);
        QString callCode, callMessage;
        try {
            send(callCode, callMessage);
        } catch (const CXException&) {
            if (!request.OutcomeUnknown()) {
                request.Close();
                throw;
            }
            const std::optional<bool> gone = goneFromItem(held);
            if (gone)
                settle({}, &request, *gone);
            if (gone && *gone)
                return;
            throw;
        }
        if (!IsSuccessCode(callCode)) {
            request.Close();
            outcome.Fail(callCode, step, callMessage);
            return;
        }
        settle({}, &request, true);
    };

    // The goods' reads and those of its first picture to send are made in the transaction that writes
    // that picture's journal row, as the item's are (see UploadGoods); a request of another kind before
    // it ends the transaction first, so that none stays open over a request. A picture the marketplace
    // took is stored in that transaction too, opened again after its request: the next picture's row
    // commits it, or the caller with the goods' own outcome.
    std::optional<CStoreTransaction>& decided = open;
    decided.emplace(connection, CStoreTransaction::ELock::Immediate);
    // Ends the open transaction before a request of another kind, keeping what it stored.
    const auto commitOpen = [&] {
        if (!decided)
            return;
        decided->Commit();
        decided.reset();
    };
    // A picture the marketplace took, stored with the close of its row. Until the open transaction is
    // committed the row stays open too: a failure or a kill before then leaves the picture to be looked up
    // on the item, never sent again.
    const auto storeSent = [&](const SPicUnit& sent, CJournalledRequest& request) {
        if (!decided)
            decided.emplace(connection, CStoreTransaction::ELock::Immediate);
        StorePictureSent(store, sent);
        request.Close();
    };
    std::vector<SVideoUnit> videos;
    store.GetVideoUnits(goods.ClientId, videos);
    std::vector<SPicUnit> pictures;
    store.GetPicUnitProperty(goods.ClientId, pictures);
    const auto toDelete = [](const SPicUnit& picture) {
        return picture.ImgStatus == 3 && !picture.PicServerId.isEmpty() && picture.PicServerId != u"0";
    };
    if (!videos.empty() || std::any_of(pictures.begin(), pictures.end(), toDelete))
        decided.reset();
    for (const SVideoUnit& video : videos) {
        if (video.VideoStatus != VideoToDelete || video.VideoServerId == 0)
            continue;
        ZopItemVideoRequest request;
        request.iid = result.iid;
        request.num_iid = result.num_iid;
        request.video_id = video.VideoId;
        request.id = video.VideoServerId;
        bool deleted = false;
        deleteOnce(
            QString::fromUtf16(send_op::kVideoDelete), QString::number(video.VideoServerId),
            [&](const ZopItem& item) {
                for (const ZopItemVideo& held : item.videos)
                    if (held.id == video.VideoServerId)
                        return true;
                return false;
            },
            [&](QString& c, QString& m) {
                ZopVideoResult answer;
                m_controller->DeleteItemVideo(request, answer, c, m);
            },
            [&] {
                store.DeleteVideoUnit(video);
                deleted = true;
            },
            &SMessageTexts::UploadStepVideoDelete);
        if (deleted)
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
        const QString videoKey = QString::number(video.VideoId);
        const QString videoOperation = QString::fromUtf16(send_op::kVideo);
        const std::vector<SSendIntent> earlier = journal.Find(goods.ClientId, videoOperation, videoKey);
        const auto storeVideo = [&](bool made, int64_t serverId, const std::vector<SSendIntent>& rows,
                                    CJournalledRequest* sent) {
            CStoreTransaction write(connection, CStoreTransaction::ENesting::Refuse);
            if (made) {
                video.VideoServerId = serverId;
                video.VideoStatus = VideoUploaded;
                store.UpdateOrInsertVideoUnit(video);
            }
            for (const SSendIntent& row : rows)
                journal.Close(row.id);
            if (sent)
                sent->Close();
            write.Commit();
        };
        // An add of this video whose outcome stayed unknown: the item shows whether it holds the video.
        const auto videoOnItem = [&](int64_t& serverId) {
            ZopItem item;
            QString readCode, readMessage;
            try {
                m_controller->GetItem(result.iid, result.num_iid, false, item, readCode, readMessage);
            } catch (const CXException&) {
                return false;
            }
            if (!IsSuccessCode(readCode))
                return false;
            serverId = 0;
            for (const ZopItemVideo& held : item.videos)
                if (held.video_id == video.VideoId)
                    serverId = held.id;
            return true;
        };
        if (!earlier.empty()) {
            int64_t serverId = 0;
            if (!videoOnItem(serverId)) {
                outcome.Fail(QStringLiteral("1001"), &SMessageTexts::UploadStepVideoAdd,
                             WebKissMessage(&SMessageTexts::UploadPictureUnconfirmed, {videoKey}));
                continue;
            }
            storeVideo(serverId != 0, serverId, earlier, nullptr);
            if (serverId != 0)
                continue;
        }
        CJournalledRequest add(journal, goods.ClientId, videoOperation, videoKey);
        try {
            RunWithRetry([&](QString& c, QString& m) { m_controller->AddItemVideo(request, answer, c, m); }, callCode,
                         callMessage);
        } catch (const CXException&) {
            int64_t serverId = 0;
            if (!add.OutcomeUnknown())
                add.Close();
            else if (videoOnItem(serverId))
                storeVideo(serverId != 0, serverId, {}, &add);
            if (serverId != 0)
                continue;
            throw;
        }
        if (!IsSuccessCode(callCode)) {
            add.Close();
            outcome.Fail(callCode, &SMessageTexts::UploadStepVideoAdd, callMessage);
            continue;
        }
        storeVideo(true, answer.id, {}, &add);
    }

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
        if (!toDelete(picture) || passedOver(picture))
            continue;
        bool deleted = false;
        deleteOnce(
            QString::fromUtf16(send_op::kPictureDelete), picture.PicServerId,
            [&](const ZopItem& item) {
                for (const ZopItemImage& held : item.images)
                    if (held.id == picture.PicServerId)
                        return true;
                return false;
            },
            [&](QString& c, QString& m) {
                ZopItemImageResult answer;
                m_controller->DeleteItemImage(requestFor(picture), answer, c, m);
            },
            [&] {
                store.DeletePicUnit(picture);
                deleted = true;
            },
            &SMessageTexts::UploadStepPictureDelete);
        if (deleted)
            DeletePictureFileIfUnused(picture.Name);
    }

    // The date the picture map's records are stamped with, read when the first one is written: most goods
    // write none.
    std::optional<QString> today;
    const auto stampDate = [&]() -> const QString& {
        if (!today)
            today = GetServerDateString();
        return *today;
    };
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
            pictureMap.UpdatePicUsedTimes(copy.picmd5, copy.usedtimes + 1, stampDate());
        }

        // A join or upload of this place whose outcome stayed unknown (an answer lost, the program killed)
        // may have put the picture there: the item's pictures are read before anything is sent again.
        const QString place = PicturePlace(picture);
        if (!decided)
            decided.emplace(connection, CStoreTransaction::ELock::Immediate);
        std::vector<SSendIntent> earlier = journal.Find(goods.ClientId, kJoinOperation, place);
        for (SSendIntent& row : journal.Find(goods.ClientId, UploadOperation(picture), place))
            earlier.push_back(std::move(row));
        if (!earlier.empty()) {
            commitOpen();  // the item is read first
            const EPlaceHolds holds = AdoptPictureOnItem(result, picture, earlier, nullptr);
            if (holds == EPlaceHolds::Unread) {
                outcome.Fail(QStringLiteral("1001"), &SMessageTexts::UploadStepPictureJoint,
                             WebKissMessage(&SMessageTexts::UploadPictureUnconfirmed, {picture.Name}));
                continue;
            }
            if (holds == EPlaceHolds::Picture)
                continue;
        }

        ZopItemImageRequest request = requestFor(picture);
        ZopItemImageResult answer;
        QString callCode, callMessage;
        bool sendFile = true;
        if (IsWebPictureAddress(address)) {
            request.path = address;
            StripToPictureServerSegment(request.path);
            CJournalledRequest join(journal, goods.ClientId, kJoinOperation, place, decided);
            if (!SendPictureOnce(
                    join, result, picture,
                    [&](QString& c, QString& m) {
                        RunWithRetry(
                            [&](QString& c2, QString& m2) { m_controller->JointItemImage(request, answer, c2, m2); }, c,
                            m);
                    },
                    callCode, callMessage))
                continue;  // adopted from the item, or left for the next run's look-up
            if (IsSuccessCode(callCode)) {
                picture.PicServerId = answer.id;
                picture.ImgStatus = 1;
                storeSent(picture, join);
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
        CJournalledRequest upload(journal, goods.ClientId, UploadOperation(picture), place, decided);
        if (!SendPictureOnce(
                upload, result, picture,
                [&](QString& c, QString& m) {
                    RunWithRetry(
                        [&](QString& c2, QString& m2) { m_controller->UploadItemImage(request, answer, c2, m2); }, c,
                        m);
                },
                callCode, callMessage))
            continue;
        if (!IsSuccessCode(callCode)) {
            outcome.Fail(callCode, &SMessageTexts::UploadStepPictureUpload, callMessage);
            continue;
        }
        picture.PicServerId = answer.id;
        picture.Url = isMain ? QString() : answer.url;
        picture.ImgStatus = 1;
        storeSent(picture, upload);
        if (!picture.Url.isEmpty()) {
            SPictureRecord record;
            record.newpath = picture.Url;
            record.picmd5 = picture.Name;
            record.usedtimes = 1;
            record.modifydate = stampDate();
            pictureMap.InsertPic(record);
        }
    }

    if (!outcome.failedStep.isEmpty()) {
        code = outcome.code;
        message = outcome.failedStep;
        failedStep = outcome.failedStep;
    }
}

CWebKiss::EPlaceHolds CWebKiss::AdoptPictureOnItem(const ZopItemResult& result, SPicUnit& picture,
                                                   const std::vector<SSendIntent>& rows, CJournalledRequest* request) {
    CUserDB& store = GetMemberGoodsStore();
    ZopItem item;
    QString code, message;
    // A picture the item holds already is replaced by its id, never added beside it: sending it again
    // cannot double it, so nothing is adopted.
    const bool replaces = !picture.PicServerId.isEmpty() && picture.PicServerId != u"0";
    if (!replaces) {
        try {
            m_controller->GetItem(result.iid, result.num_iid, false, item, code, message);
        } catch (const CXException&) {
            return EPlaceHolds::Unread;
        }
        if (!IsSuccessCode(code))
            return EPlaceHolds::Unread;
    }
    const ZopItemImage* found = nullptr;
    for (const ZopItemImage& image : item.images)
        if (image.type == picture.Type && image.position == picture.PicIndex &&
            (picture.Type == 0 || image.properties == picture.Properties))
            found = &image;
    sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
    CSendJournal journal = store.Journal();
    CStoreTransaction close(connection, CStoreTransaction::ENesting::Refuse);
    if (found) {
        // The request that is in doubt put it there: it is this picture, stored as sent.
        picture.PicServerId = found->id;
        if (!(picture.Type == 0 && picture.PicIndex == 0))
            picture.Url = found->url;
        picture.ImgStatus = 1;
        StorePictureSent(store, picture);
    }
    // Either way the rows are settled: the picture is there, or the requests made nothing.
    for (const SSendIntent& row : rows)
        journal.Close(row.id);
    if (request)
        request->Close();
    close.Commit();
    return found ? EPlaceHolds::Picture : EPlaceHolds::Nothing;
}

bool CWebKiss::SendPictureOnce(CJournalledRequest& request, const ZopItemResult& result, SPicUnit& picture,
                               const std::function<void(QString&, QString&)>& send, QString& code, QString& message) {
    try {
        send(code, message);
    } catch (const CXException&) {
        if (!request.OutcomeUnknown()) {
            request.Close();
            throw;
        }
        // The answer was lost: the item tells whether the picture is on its place. When it cannot be read
        // the row stays for the next run, and the failure goes on.
        if (AdoptPictureOnItem(result, picture, {}, &request) == EPlaceHolds::Unread)
            throw;
        if (picture.ImgStatus == 1)
            return false;  // the picture is there
        throw;             // nothing was made: the failure is the outcome, the row is closed
    }
    if (!IsSuccessCode(code))
        request.Close();  // refused: nothing was made
    return true;
}
