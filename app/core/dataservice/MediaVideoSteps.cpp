// The video steps of the publish (MediaSteps.h): a video taken off the item, a video attached to it.

#include "app/core/dataservice/MediaSteps.h"

#include "app/core/dataservice/ResultCodes.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/PictureFiles.h"
#include "common/XException.h"

namespace {

// The pointer points into item.videos, so the item must outlive its use. The first match wins, and
// null means that no video matched.
const ZopItemVideo* VideoOnItem(const ZopItem& item, const std::function<bool(const ZopItemVideo&)>& match) {
    for (const ZopItemVideo& held : item.videos)
        if (match(held))
            return &held;
    return nullptr;
}

// The request of a video step on the published item: the delete names the video's id on the marketplace too.
ZopItemVideoRequest VideoRequest(const ZopItemResult& published, const SVideoUnit& video) {
    ZopItemVideoRequest request;
    request.iid = published.iid;
    request.num_iid = published.num_iid;
    request.video_id = video.VideoId;
    return request;
}

}  // namespace

// The journal key and the look-up both use the marketplace's id of the video. SendOnce runs the
// store deletion after an accepted delete, after a refusal that says the id is gone, or when a
// look-up no longer finds the video, each time in the write that closes the journal row.
void CMediaSteps::DeleteVideo(const SVideoUnit& video) {
    const QString operation = QString::fromUtf16(send_op::kVideoDelete);
    const QString key = QString::number(video.VideoServerId);
    QString SMessageTexts::*const step = &SMessageTexts::UploadStepVideoDelete;
    bool deleted = false;
    const SLookUp gone = GoneLookUp(
        [&](const ZopItem& item) {
            return VideoOnItem(item, [&](const ZopItemVideo& held) { return held.id == video.VideoServerId; });
        },
        [&] { m_store.DeleteVideoUnit(video); }, deleted);
    ZopItemVideoRequest request = VideoRequest(m_result, video);
    request.id = video.VideoServerId;
    SendOnce(
        operation, key, step, gone,
        [&](QString& code, QString& message) {
            ZopVideoResult answer;
            m_controller.DeleteItemVideo(request, answer, code, message);
        },
        ERefusedGone::Done);
    // The flag is set only by the store deletion, and SendOnce returns after that write is
    // committed. A step that failed or waits leaves it false, so the preview file stays for the
    // row that still names it.
    if (deleted)
        DeleteBackupPictureFileIfUnused(video.VideoPreviewName);
}

// The video is taken by value because the store step fills in its server id and status before
// writing the row. The key is VideoId, since the marketplace's own id is known only from an answer
// or a look-up.
void CMediaSteps::UploadVideo(SVideoUnit video) {
    const QString operation = QString::fromUtf16(send_op::kVideo);
    const QString key = QString::number(video.VideoId);
    QString SMessageTexts::*const step = &SMessageTexts::UploadStepVideoAdd;
    // Set by the look-up or by the send, and read by the store step, which SendOnce runs only
    // after one of them succeeded.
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

    const ZopItemVideoRequest request = VideoRequest(m_result, video);
    SendOnce(
        operation, key, step, onItem,
        [&](QString& code, QString& message) {
            ZopVideoResult answer;
            // The repeats all run under the one journal row that SendOnce opened.
            m_retrying([&](QString& c, QString& m) { m_controller.AddItemVideo(request, answer, c, m); }, code,
                       message);
            serverId = answer.id;  // stored only with a success
        },
        ERefusedGone::Refused);
}
