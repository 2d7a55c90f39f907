// The description cycle of the uploader: collect the local pictures, upload what the picture map cannot
// give, write the addresses into the description and record the uses.

#include "app/core/dataservice/DescPictureUploader.h"

#include "Network/SendOnce.h"
#include "app/core/MemberGoodsStore.h"
#include "app/core/WebKissPictures.h"
#include "app/core/dataservice/DescPictureHtml.h"
#include "app/core/dataservice/JournalledRequest.h"
#include "app/core/dataservice/PictureFileAccess.h"
#include "common/DebugLog.h"
#include "common/ErrorMsgs.h"
#include "common/ExceptionReport.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "common/ServiceResult.h"
#include "common/XException.h"
#include "database/UserDB.h"

#include <exception>
#include <optional>
#include <set>

namespace {

bool IsSpaceFullMessage(const QString& message) {
    return message.compare(u"Remote service error:PICTURE_OVER_AVAILSPACE:null", Qt::CaseInsensitive) == 0;
}

// The image input title: the file name after the last '/'.
QString ImageInputTitle(const QString& path) {
    const int slash = int(path.lastIndexOf(u'/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The journal's record of the uploads into one category of the picture space.
QString SpaceRecord(int64_t categoryId) { return QStringLiteral("space:") + QString::number(categoryId); }

// The logged-in member's goods store, which keeps the intent journal; none without a logged-in member.
CUserDB* MemberStore() {
    try {
        return &GetMemberGoodsStore();
    } catch (const CXException&) {
        return nullptr;
    }
}

}  // namespace

void CDescPictureUploader::CollectLocalPictures(const CDescPictureHtml& document, PictureUrlMap& pictures,
                                                QStringList* refused, QStringList* notPictures) {
    const QString nick = m_pictures ? m_pictures->GetNick() : QString();
    const QString today = GetServerDateString();
    std::set<QString> refusedHere;
    for (const CDescPictureHtml::SPictureReference& picture : document.PictureReferences()) {
        const QString& reference = picture.reference;
        if (!IsLocalFileUrl(reference) || pictures.count(reference) || refusedHere.count(reference))
            continue;
        const QString path = ResolveAllowedPictureFile(nick, LocalPathOfFileUrl(reference));
        if (path.isEmpty()) {
            refusedHere.insert(reference);
            if (refused)
                refused->append(reference);
            CDebugLog::instance().Normal(
                QStringLiteral("A description picture outside the member's picture folders is left as it is: %s"),
                {reference});
            continue;
        }
        // The place is no proof of the content: a note or a document kept in a picture folder is never
        // sent. A file that cannot be opened goes on, so that reading it reports why.
        const EPictureFormat format = PictureFormatOfFile(path);
        if (format != EPictureFormat::Unreadable && !IsMarketplacePictureFormat(format)) {
            refusedHere.insert(reference);
            if (notPictures)
                notPictures->append(reference);
            CDebugLog::instance().Normal(
                QStringLiteral("A description picture that is no JPEG, PNG or GIF picture is not sent: %s"),
                {reference});
            continue;
        }
        const QString md5 = GetFileMD5(path);
        SPictureRecord record;
        const ESpaceCopy copy = ResolveFromMap(md5, record);
        if (copy != ESpaceCopy::Reusable) {
            record.oldpath = path;
            record.picmd5 = md5;
        }
        record.modifydate = today;
        pictures.emplace(reference, PictureUrlPair{reference, record, copy == ESpaceCopy::Unchecked});
    }
}

int32_t CDescPictureUploader::UploadPicture(const QString& title, SPictureRecord& record, uint32_t& size, int32_t index,
                                            const QByteArray* content) {
    // A picture larger than the room left would only be refused after it was sent.
    const uint64_t bytes = content ? uint64_t(content->size()) : GetFileSize64(record.oldpath);
    if (m_spaceMode != 1 && bytes > m_remainingSpace)
        return PictureSpaceFull;
    const QString sameContent = record.picmd5.isEmpty() ? record.oldpath : record.picmd5.toLower();
    if (m_outcomeUnknown.count(sameContent))
        return PictureHeldBack;
    // An upload of this content whose answer was lost, in this run or an earlier one (its journal row is
    // still open): the space may hold it, and the marketplace gives no way to find a picture by its
    // content, so it is never sent again.
    std::optional<CSendJournal> journal;
    if (CUserDB* store = MemberStore())
        journal.emplace(store->Journal());
    const QString spaceRecord = SpaceRecord(m_categoryId);
    const QString spaceOperation = QString::fromUtf16(send_op::kSpacePicture);
    if (journal && !journal->Find(spaceRecord, spaceOperation, sameContent).empty()) {
        m_outcomeUnknown.insert(sameContent);
        return PictureHeldBack;
    }

    ZopSpaceUploadRequest request;
    request.picture_category_id = m_categoryId;
    request.image_input_title = ImageInputTitle(record.oldpath);
    request.title = index != 0 ? title + u'_' + QString::number(index) : title;
    request.filePath = record.oldpath;
    if (content)
        request.content = *content;

    int64_t pictureId = 0;
    QString address;
    int64_t answeredSize = 0;
    QString message;
    int outcome = ServiceResultFailure;
    // A second try after a lost answer would leave a second copy in the space. The marketplace offers no
    // way to find the picture a lost upload made (the space is read only by picture id), so such an
    // upload fails and its content is held back while its journal row stays open.
    std::optional<CJournalledRequest> journalled;
    if (journal)
        journalled.emplace(*journal, spaceRecord, spaceOperation, sameContent);
    const CSendOnceScope sendOnce;
    try {
        IWebKissPictures* service = GetWebKissPictures();
        if (service)
            outcome = RunServiceOperation(m_lastServiceError, [&](QString& code, QString& callMessage) {
                service->UploadPictureToSpace(request, pictureId, address, answeredSize, code, callMessage);
                message = callMessage;
            });
    } catch (...) {
        message = ExceptionMessageText(std::current_exception());
        outcome = ServiceResultFailure;
    }

    if (outcome != ServiceResultSuccess || address.isEmpty()) {
        if (sendOnce.OutcomeUnknown()) {
            m_outcomeUnknown.insert(sameContent);
            CDebugLog::instance().Normal(
                QStringLiteral("The answer to a picture upload was lost; the picture is not sent again: %s"),
                {record.oldpath});
            return PictureOutcomeUnknown;
        }
        if (journalled)
            journalled->Close();  // refused, or never sent: the space holds nothing of it
        return IsSpaceFullMessage(message) ? PictureSpaceFull : PictureUploadFailed;
    }
    // The row closes once the picture map holds the address (SettleSpaceUploads): killed before, the
    // next run finds the row and holds the content back rather than send it a second time.
    if (journalled)
        m_uploadRows[sameContent] = journalled->Id();

    record.picture_id = pictureId;
    record.newpath = address;
    record.usedtimes = 0;
    size = uint32_t(std::max<int64_t>(answeredSize, 0));
    if (m_spaceMode != 1)
        m_remainingSpace = uint64_t(answeredSize) > m_remainingSpace ? 0 : m_remainingSpace - uint64_t(answeredSize);
    return PictureUploaded;
}

int CDescPictureUploader::ReplaceLocalPictures(CDescPictureHtml& document, const PictureUrlMap& pictures) {
    return document.ReplacePictureReferences([&](const QString& reference) {
        return IsLocalFileUrl(reference) ? FindNewUrl(pictures, reference) : QString();
    });
}

SDescPictureRun CDescPictureUploader::UploadDescriptionPictures(const QString& title, QString& description) {
    SDescPictureRun run;
    CDescPictureHtml document;
    if (!document.Write(description))
        return run;
    PictureUrlMap pictures;
    CollectLocalPictures(document, pictures, &run.refused, &run.notPictures);
    for (const QString& reference : run.notPictures)
        run.errors << FormatStringText(&SStringTexts::PicMovePicFormatError, {title, reference});

    int32_t index = 0;
    for (auto& [reference, entry] : pictures) {
        SPictureRecord& record = entry.record;
        if (!record.newpath.isEmpty()) {
            ++run.reused;
            continue;
        }
        if (run.spaceFull)
            continue;
        // Another reference to the same file content was sent a moment ago.
        bool settled = false;
        for (const auto& [otherReference, other] : pictures) {
            if (other.record.picmd5 == record.picmd5 && !other.record.newpath.isEmpty() && &other != &entry) {
                record.picture_id = other.record.picture_id;
                record.newpath = other.record.newpath;
                settled = true;
                break;
            }
        }
        if (settled)
            continue;
        if (entry.copyUnchecked) {
            ++run.unchecked;
            continue;
        }
        uint32_t size = 0;
        switch (UploadPicture(title, record, size, index++)) {
        case PictureUploaded:
            ++run.uploaded;
            run.uploadedBytes += size;
            break;
        case PictureSpaceFull:
            run.spaceFull = true;
            break;
        default:
            ++run.failed;
            break;
        }
    }

    bool anyResolved = false;
    for (const auto& [reference, entry] : pictures)
        anyResolved = anyResolved || !entry.record.newpath.isEmpty();
    if (!anyResolved)
        return run;
    ReplaceLocalPictures(document, pictures);
    description = document.BodyHtml();
    UpdateUsedTimes(pictures);
    return run;
}
