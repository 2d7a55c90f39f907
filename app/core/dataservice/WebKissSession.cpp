/*
 * Carries the member's session calls, check-code and file downloads and a few look-ups of
 * `CWebKiss`, mostly by handing them to the controller it owns. The three downloads do more: they
 * catch `CXException`, answer 1 only when the file is on disk afterwards, and otherwise answer 0
 * with nothing left at the path. The other calls let an exception of the controller through to the
 * caller.
 */
#include "app/core/dataservice/WebKiss.h"

#include "app/core/dataservice/ResultCodes.h"
#include "app/core/dataservice/RootCategory.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/XException.h"

#include <QFile>

namespace {

// A failed download may leave what the server answered instead of the file: nothing of it stays.
int32_t StoredOrRemoved(bool stored, const QString& filePath) {
    if (!stored)
        QFile::remove(filePath);
    return stored ? 1 : 0;
}

}  // namespace

CWebKiss::CWebKiss() : m_controller(std::make_unique<CWebKissController>()) {}

// Defaulted here and not in the header, since destroying the owned controller needs its complete
// type.
CWebKiss::~CWebKiss() = default;

bool CWebKiss::IsSuccessCode(const QString& code) { return IsZopSuccessCode(code); }

bool CWebKiss::IsSessionErrorCode(const QString& code) { return IsZopSessionErrorCode(code); }

int32_t CWebKiss::LoginProductServer(const QString& nick, const QString& passwordHash) {
    return m_controller->LoginProductServer(nick, passwordHash);
}

int32_t CWebKiss::LogoutProductServer() { return m_controller->LogoutProductServer(); }

bool CWebKiss::IsCheckCodeNeeded(const QString& nick) { return m_controller->IsCheckCodeNeeded(nick); }

int32_t CWebKiss::ValidateUser(const QString& nick, const QString& password, const QString& checkCode,
                               bool passwordIsHash, QString* message) {
    return m_controller->ValidateUser(nick, password, checkCode, passwordIsHash, message);
}

int32_t CWebKiss::SafeLogin(const QString& nick, const QString& token, QString* message) {
    return m_controller->SafeLogin(nick, token, message);
}

int32_t CWebKiss::GetCheckCodeImage(const QString& filePath) {
    try {
        m_controller->GetCheckCodeImage(filePath);
    } catch (const CXException&) {
        return StoredOrRemoved(false, filePath);
    }
    // The call gives back no status here, so the presence of the file decides.
    return StoredOrRemoved(QFile::exists(filePath), filePath);
}

void CWebKiss::GetServerTime(QString& serverTime, QString& code, QString& message) {
    m_controller->GetServerTime(serverTime, code, message);
}

void CWebKiss::GetSuites(const QString& serviceCode, int32_t& suiteId, QString& code, QString& message) {
    m_controller->GetSuites(serviceCode, suiteId, code, message);
}

int32_t CWebKiss::DownloadImage(const QString& url, const QString& filePath) {
    try {
        m_controller->DownloadImage(url, filePath);
    } catch (const CXException&) {
        return StoredOrRemoved(false, filePath);
    }
    return StoredOrRemoved(QFile::exists(filePath), filePath);
}

int32_t CWebKiss::DownloadFile(const QString& url, const QString& filePath) {
    int32_t status = 0;
    try {
        m_controller->GetCommunicator().Download(url, QString(), filePath, status);
    } catch (const CXException&) {
        // The status may have been set before the throw; a leftover 200 beside a partly written
        // file would count as stored.
        status = 0;
    }
    // An error page saved under status 404 exists as a file too, so both conditions are needed: it
    // is removed and 0 returned.
    return StoredOrRemoved(status == 200 && QFile::exists(filePath), filePath);
}

void CWebKiss::RegisterZopNotifyHandler() { m_controller->RegisterZopNotifyHandler(); }

int64_t CWebKiss::GetRootCategoryId(IGoodsStoreLookups* store, int64_t categoryId) {
    // Without a store the category counts as its own root.
    return store ? FindRootCategoryId(*store, categoryId) : categoryId;
}
