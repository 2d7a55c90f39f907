#include "app/core/dataservice/DescPictureUploader.h"

#include "Network/HttpOp.h"
#include "app/core/MemberGoodsStore.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKissPictures.h"
#include "common/DateTime.h"
#include "common/ExactlyTime.h"
#include "common/NetworkCfg.h"
#include "common/UrlEncode.h"
#include "database/SendJournal.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CPicturesDB* LoggedInPictureMap() {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    return user ? user->GetPicturesDB() : nullptr;
}

// Whether the copy `pictureId` is still in the space, asked through `isDeleted` (the service's connection or
// its second one). Only an answer the service gave counts: a failed or unreadable check says nothing about
// the picture and gives false.
template <class IsDeleted>
bool AnsweredAvailable(IWebKissPictures& service, int64_t pictureId, IsDeleted&& isDeleted) {
    if (pictureId <= 0)
        return false;
    try {
        QString code, message;
        const bool deleted = isDeleted(QString::number(pictureId), code, message);
        return !deleted && service.IsSuccessCode(code);
    } catch (...) {
        return false;
    }
}

}  // namespace

ESpaceCopy ProbeSpaceCopyAddress(CHttpOp& http, const QString& address) {
    switch (http.ProbeUrl(address, GetNetworkCfg()->ZOPServer.ExtraHeader)) {
    case CHttpOp::EUrlState::Answers:
        return ESpaceCopy::Reusable;
    case CHttpOp::EUrlState::Gone:
        return ESpaceCopy::None;
    case CHttpOp::EUrlState::Unknown:
        break;
    }
    return ESpaceCopy::Unchecked;
}

CDescPictureUploader::CDescPictureUploader() : m_pictures(LoggedInPictureMap()) {}

CDescPictureUploader::CDescPictureUploader(CPicturesDB* pictures) : m_pictures(pictures) {}

CDescPictureUploader::~CDescPictureUploader() = default;

void CDescPictureUploader::SetOptions(int64_t categoryId, int32_t spaceMode, uint64_t remainingSpace) {
    m_categoryId = categoryId;
    m_spaceMode = spaceMode;
    m_remainingSpace = remainingSpace;
}

CHttpOp& CDescPictureUploader::Http() {
    if (!m_http) {
        m_http = std::make_unique<CHttpOp>();
        const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
        m_http->SetConnectTimeout(cfg->HttpOption.ConnectTimeout);
        m_http->SetSendTimeout(cfg->HttpOption.SendTimeout);
        m_http->SetReceiveTimeout(cfg->HttpOption.RecvTimeout);
    }
    return *m_http;
}

// ---- checks ------------------------------------------------------------------------------------------

bool CDescPictureUploader::IsSpacePictureAvailable(int64_t pictureId) {
    IWebKissPictures* service = GetWebKissPictures();
    return service &&
           AnsweredAvailable(*service, pictureId, [service](const QString& id, QString& code, QString& message) {
               return service->IsPictureDeleted(id, code, message);
           });
}

void CDescPictureUploader::StartSpaceChecks(const std::vector<int64_t>& pictureIds) {
    TakeSpaceChecks();
    IWebKissPictures* service = GetWebKissPictures();
    if (service && !m_checkConnectionTried) {
        m_checkConnectionTried = true;
        try {
            m_checkConnection = service->OpenPictureCheckConnection();
        } catch (...) {
            m_checkConnection.reset();  // the checks go in line
        }
    }
    if (!service || !m_checkConnection) {
        for (const int64_t id : pictureIds)
            m_spaceChecksMade.push_back(IsSpacePictureAvailable(id));
        return;
    }
    // A session renewed since the last checks is theirs too.
    m_checkConnection->TakeSession();
    IPictureCheckConnection* connection = m_checkConnection.get();
    m_spaceChecks = m_checkThread.Run([service, connection, pictureIds] {
        std::vector<bool> available;
        available.reserve(pictureIds.size());
        for (const int64_t id : pictureIds)
            available.push_back(
                AnsweredAvailable(*service, id, [connection](const QString& picture, QString& code, QString& message) {
                    return connection->IsPictureDeleted(picture, code, message);
                }));
        return available;
    });
}

std::vector<bool> CDescPictureUploader::TakeSpaceChecks() {
    std::vector<bool> available;
    if (m_spaceChecks.valid())
        available = m_spaceChecks.get();
    else
        available.swap(m_spaceChecksMade);
    m_spaceChecksMade.clear();
    return available;
}

ESpaceCopy CDescPictureUploader::CheckCopy(const SPictureRecord& row) {
    if (row.picture_id != 0) {
        IWebKissPictures* service = GetWebKissPictures();
        if (!service)
            return ESpaceCopy::Unchecked;
        QString code, message;
        bool deleted = false;
        try {
            deleted = service->IsPictureDeleted(QString::number(row.picture_id), code, message);
        } catch (...) {
            return ESpaceCopy::Unchecked;
        }
        // A refusal ("App Call Limited", an ended session) says nothing of the picture.
        if (!service->IsSuccessCode(code))
            return ESpaceCopy::Unchecked;
        if (deleted) {
            m_pictures->DeletePicFromId(row.picture_id);
            return ESpaceCopy::None;
        }
        return ESpaceCopy::Reusable;
    }
    // A row known only by its address: only the picture host's own word that nothing is there makes it gone;
    // a host that did not answer, or answered with another error, may still hold it.
    const ESpaceCopy copy = ProbeSpaceCopyAddress(Http(), row.newpath);
    if (copy == ESpaceCopy::None)
        m_pictures->DeletePicFromMd5(row.picmd5);
    return copy;
}

ESpaceCopy CDescPictureUploader::ResolveFromMap(const QString& md5, SPictureRecord& record) {
    SPictureRecord row;
    const ESpaceCopy copy = m_pictures && m_pictures->GetPicFromMd5(md5, row) ? CheckCopy(row) : ESpaceCopy::None;
    // An unchecked copy is not taken, nor replaced by a fresh upload: the space may still hold it, and a
    // second copy of the same content would take its room twice.
    record = copy == ESpaceCopy::Reusable ? row : SPictureRecord();
    return copy;
}

ESpaceCopy CDescPictureUploader::FindReusablePicture(const QString& md5, SPictureRecord& record) {
    return ResolveFromMap(md5, record);
}

// ---- the picture map ---------------------------------------------------------------------------------

// The calling thread's use of the map's connection lasts as long as the transaction on it.
struct CDescPictureUploader::CMapTransaction::SScope {
    explicit SScope(COwnerSpareConnections& connections)
        : use(connections.Use()), transaction(use.Database(), CStoreTransaction::ENesting::Refuse) {}
    COwnerSpareConnections::CUse use;
    CStoreTransaction transaction;
};

CDescPictureUploader::CMapTransaction::CMapTransaction(CDescPictureUploader& uploader) {
    if (uploader.m_pictures)
        m_scope = std::make_unique<SScope>(uploader.m_pictures->Connections());
}

CDescPictureUploader::CMapTransaction::~CMapTransaction() = default;

void CDescPictureUploader::CMapTransaction::Commit() {
    if (m_scope)
        m_scope->transaction.Commit();
}

bool CDescPictureUploader::FindSpaceCopy(const QString& md5, SPictureRecord& copy) {
    if (!m_pictures || md5.isEmpty())
        return false;
    SPictureRecord row;
    if (!m_pictures->GetPicFromMd5(md5, row) || row.newpath.isEmpty())
        return false;
    copy = row;
    return true;
}

void CDescPictureUploader::UpdatePicUsedTimes(const QString& md5, int32_t usedTimes, const QString& date) {
    if (m_pictures)
        m_pictures->UpdatePicUsedTimesFromMd5(md5, usedTimes, date);
}

void CDescPictureUploader::InsertPic(const SPictureRecord& record) {
    if (m_pictures)
        m_pictures->InsertPic(record);
    SettleSpaceUpload(record);
}

void CDescPictureUploader::DeletePicFromId(int64_t pictureId) {
    if (m_pictures)
        m_pictures->DeletePicFromId(pictureId);
}

void CDescPictureUploader::DeletePicFromMd5(const QString& md5) {
    if (m_pictures)
        m_pictures->DeletePicFromMd5(md5);
}

bool CDescPictureUploader::GetPic(const QString& key, SPictureRecord& record, bool byOldPath) {
    if (!m_pictures)
        return false;
    return byOldPath ? m_pictures->GetPicFromOldpath(key, record) : m_pictures->GetPicFromMd5(key, record);
}

void CDescPictureUploader::UpdateUsedTimes(PictureUrlMap& pictures) {
    if (!m_pictures)
        return;
    // A description's rows in one transaction (a savepoint inside the caller's): the map file is
    // written once for the goods, not once for each of its pictures.
    const COwnerSpareConnections::CUse use = m_pictures->Connections().Use();
    CStoreTransaction transaction(use.Database());
    for (auto& [reference, entry] : pictures) {
        SPictureRecord& record = entry.record;
        if (record.newpath.isEmpty())
            continue;
        if (record.usedtimes == 0) {
            // A new upload: its first use.
            record.usedtimes = 1;
            m_pictures->InsertPic(record);
        } else {
            // A copy taken again: one use more.
            ++record.usedtimes;
            if (record.picture_id != 0)
                m_pictures->UpdatePicUsedTimesFromMd5(record.picmd5, record.usedtimes, record.modifydate);
            else
                m_pictures->UpdatePicUsedTimesFromOldpath(record.oldpath, record.usedtimes, record.modifydate);
        }
    }
    transaction.Commit();
    for (const auto& [reference, entry] : pictures)
        SettleSpaceUpload(entry.record);
}

void CDescPictureUploader::SettleSpaceUpload(const SPictureRecord& record) {
    if (!record.newpath.isEmpty())
        CloseSpaceUploadRow(record);
}

void CDescPictureUploader::GiveUpSpaceUpload(const SPictureRecord& record) { CloseSpaceUploadRow(record); }

void CDescPictureUploader::CloseSpaceUploadRow(const SPictureRecord& record) {
    if (m_uploadRows.empty())
        return;
    const QString sameContent = record.picmd5.isEmpty() ? record.oldpath : record.picmd5.toLower();
    const auto found = m_uploadRows.find(sameContent);
    if (found == m_uploadRows.end())
        return;
    GetMemberGoodsStore().Journal().Close(found->second);
    m_uploadRows.erase(found);
}

QString FindNewUrl(const PictureUrlMap& pictures, const QString& reference) {
    const auto found = pictures.find(reference);
    return found == pictures.end() ? QString() : found->second.record.newpath;
}

// ---- free functions ----------------------------------------------------------------------------------

bool IsLocalFileUrl(const QString& url) { return url.left(8).compare(u"file:///", Qt::CaseInsensitive) == 0; }

QString LocalPathOfFileUrl(const QString& url) {
    if (!IsLocalFileUrl(url))
        return QString();
    // The third slash begins the absolute path; file addresses carry the path's bytes escaped as UTF-8.
    return QString::fromUtf8(CURLEncode::DecodeBytes(url.mid(7).toUtf8()));
}

uint64_t GetFileSize64(const QString& path) {
    const QByteArray nativePath = QFile::encodeName(path);
    const int file = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    struct stat info {};
    const bool known = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    ::close(file);
    return known ? uint64_t(info.st_size) : 0;
}

QString GetServerDateString() {
    CTime now = 0;
    CExactlyTime::instance()->GetTime(now);
    return FormatTime(QStringLiteral("%Y-%m-%d"), now);
}
