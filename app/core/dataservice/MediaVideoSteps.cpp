// The video steps of the publish (MediaSteps.h): a video taken off the item, a video attached to it.

#include "app/core/dataservice/MediaSteps.h"

#include "app/core/dataservice/ResultCodes.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/PictureFiles.h"
#include "common/XException.h"

namespace {

// The marketplace's refusal of a delete whose picture or video the item no longer holds: done already.
bool RefusedAsGone(const QString& code) { return code.endsWith(u",subcode:invalid-parameter:id"); }

const ZopItemVideo* VideoOnItem(const ZopItem& item, const std::function<bool(const ZopItemVideo&)>& match) {
    for (const ZopItemVideo& held : item.videos)
        if (match(held))
            return &held;
    return nullptr;
}

}  // namespace

void CMediaSteps::DeleteVideo(const SVideoUnit& video) {
    const QString operation = QString::fromUtf16(send_op::kVideoDelete);
    const QString key = QString::number(video.VideoServerId);
    QString SMessageTexts::*const step = &SMessageTexts::UploadStepVideoDelete;
    bool deleted = false;
    const SLookUp gone{[&] {
                           const std::optional<ZopItem> item = ReadItem();
                           if (!item)
                               return EFound::Unread;
                           return VideoOnItem(*item,
                                              [&](const ZopItemVideo& held) { return held.id == video.VideoServerId; })
                                      ? EFound::NotDone
                                      : EFound::Done;
                       },
                       [&] {
                           m_store.DeleteVideoUnit(video);
                           deleted = true;
                       }};
    const auto forget = [&] {
        if (deleted)
            DeleteBackupPictureFileIfUnused(video.VideoPreviewName);
    };

    CommitOpen();
    const std::vector<SSendIntent> earlier = m_journal.Find(m_goods.ClientId, operation, key);
    if (!earlier.empty() && SettleOpenRows(earlier, gone, step, key) != ESettled::Send)
        return forget();
    if (!ClockKnownFor(step))
        return;
    ZopItemVideoRequest request;
    request.iid = m_result.iid;
    request.num_iid = m_result.num_iid;
    request.video_id = video.VideoId;
    request.id = video.VideoServerId;
    CJournalledRequest sent(m_journal, m_goods.ClientId, operation, key);
    QString code, message;
    try {
        ZopVideoResult answer;
        m_controller.DeleteItemVideo(request, answer, code, message);
    } catch (const CXException&) {
        if (!sent.OutcomeUnknown()) {
            sent.Close();
            throw;
        }
        TakeAfterLostAnswer(sent, gone, step, key);
        return forget();
    }
    if (!IsZopSuccessCode(code) && !RefusedAsGone(code)) {
        sent.Close();  // refused: nothing was made
        Fail(code, step, message);
        return;
    }
    CloseWith({}, &sent, gone.storeFound);
    forget();
}

void CMediaSteps::UploadVideo(SVideoUnit video) {
    const QString operation = QString::fromUtf16(send_op::kVideo);
    const QString key = QString::number(video.VideoId);
    QString SMessageTexts::*const step = &SMessageTexts::UploadStepVideoAdd;
    int64_t serverId = 0;
    const auto store = [&] {
        video.VideoServerId = serverId;
        video.VideoStatus = VideoUploaded;
        m_store.UpdateOrInsertVideoUnit(video);
    };
    // The item holds the video: an add in doubt put it there.
    const SLookUp onItem{[&] {
                             const std::optional<ZopItem> item = ReadItem();
                             if (!item)
                                 return EFound::Unread;
                             const ZopItemVideo* held = VideoOnItem(*item, [&](const ZopItemVideo& candidate) {
                                 return candidate.video_id == video.VideoId;
                             });
                             if (!held)
                                 return EFound::NotDone;
                             serverId = held->id;
                             return EFound::Done;
                         },
                         store};

    CommitOpen();
    const std::vector<SSendIntent> earlier = m_journal.Find(m_goods.ClientId, operation, key);
    if (!earlier.empty() && SettleOpenRows(earlier, onItem, step, key) != ESettled::Send)
        return;
    if (!ClockKnownFor(step))
        return;
    ZopItemVideoRequest request;
    request.iid = m_result.iid;
    request.num_iid = m_result.num_iid;
    request.video_id = video.VideoId;
    CJournalledRequest sent(m_journal, m_goods.ClientId, operation, key);
    ZopVideoResult answer;
    QString code, message;
    try {
        m_retrying([&](QString& c, QString& m) { m_controller.AddItemVideo(request, answer, c, m); }, code, message);
    } catch (const CXException&) {
        if (!sent.OutcomeUnknown()) {
            sent.Close();
            throw;
        }
        TakeAfterLostAnswer(sent, onItem, step, key);
        return;
    }
    if (!IsZopSuccessCode(code)) {
        sent.Close();
        Fail(code, step, message);
        return;
    }
    serverId = answer.id;
    CloseWith({}, &sent, store);
}
