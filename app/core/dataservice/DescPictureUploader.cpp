#include "app/core/dataservice/DescPictureUploader.h"

#include "app/core/UserCenter.h"
#include "common/DateTime.h"
#include "common/ExactlyTime.h"

namespace {

CPicturesDB* LoggedInPictureMap() {
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    return user ? user->GetPicturesDB() : nullptr;
}

}  // namespace

CDescPictureUploader::CDescPictureUploader() : m_pictures(LoggedInPictureMap()) {}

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
}

QString GetServerDateString() {
    CTime now = 0;
    CExactlyTime::instance()->GetTime(now);
    return FormatTime(QStringLiteral("%Y-%m-%d"), now);
}
